// Locks and events: GuCriticalSection and GuMutex taken and given back
// uncontended and by four threads at once, against std::mutex and
// std::recursive_mutex; an event bounced between two threads against a
// std::condition_variable. Groups are named "<case>/<implementation>"; the
// program ends with the time ratios (the aim: an uncontended section within
// 1.5 times std::recursive_mutex, its trace's level test included).
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "bench_ratio.h"
#include "duvuro/gucriticalsection.h"
#include "duvuro/guevent.h"
#include "duvuro/gumutex.h"

namespace {

// What each holder does while it holds the lock.
long g_counter = 0;

template <class Lock>
void Hold(Lock& lock)
{
    lock.lock();
    benchmark::DoNotOptimize(++g_counter);
    lock.unlock();
}

// The library's locks through the same two calls.
struct Section {
    GuCriticalSection section;
    void lock() { section.Acquire(); }
    void unlock() { section.Release(); }
};

struct Mutex {
    GuMutex mutex;
    void lock() { mutex.Acquire(); }
    void unlock() { mutex.Release(); }
};

template <class Lock>
void Uncontended(benchmark::State& state)
{
    Lock lock;
    for (auto _ : state)
        Hold(lock);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// One lock for all the benchmark's threads.
template <class Lock>
void Contended(benchmark::State& state)
{
    static Lock lock;
    for (auto _ : state)
        Hold(lock);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The holder of a scoped lock of the library: the path the page allocators
// and pools take on every request.
void SectionHolder(benchmark::State& state)
{
    GuCriticalSection section;
    for (auto _ : state) {
        GuCriticalSectionLock hold(&section);
        benchmark::DoNotOptimize(++g_counter);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void StdHolder(benchmark::State& state)
{
    std::recursive_mutex mutex;
    for (auto _ : state) {
        std::lock_guard<std::recursive_mutex> hold(mutex);
        benchmark::DoNotOptimize(++g_counter);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// One round trip: this thread signals the other, which signals back.
void EventPingPong(benchmark::State& state)
{
    GuEvent ping, pong;
    std::atomic<bool> stop{false};
    std::thread other([&] {
        for (;;) {
            ping.Wait();
            if (stop)
                break;
            pong.Set();
        }
    });
    for (auto _ : state) {
        ping.Set();
        pong.Wait();
    }
    stop = true;
    ping.Set();
    other.join();
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The same with the standard's pieces: an auto-reset flag under a mutex.
class StdEvent {
public:
    void Set()
    {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            set_ = true;
        }
        cv_.notify_one();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> hold(mutex_);
        cv_.wait(hold, [this] { return set_; });
        set_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool set_ = false;
};

void StdPingPong(benchmark::State& state)
{
    StdEvent ping, pong;
    std::atomic<bool> stop{false};
    std::thread other([&] {
        for (;;) {
            ping.Wait();
            if (stop)
                break;
            pong.Set();
        }
    });
    for (auto _ : state) {
        ping.Set();
        pong.Wait();
    }
    stop = true;
    ping.Set();
    other.join();
    state.SetItemsProcessed(int64_t(state.iterations()));
}

} // namespace

BENCHMARK(Uncontended<Section>)->Name("uncontended_section/duvuro");
BENCHMARK(Uncontended<std::recursive_mutex>)->Name("uncontended_section/std_recursive_mutex");
BENCHMARK(Uncontended<std::mutex>)->Name("uncontended_section/std_mutex");
BENCHMARK(Uncontended<Mutex>)->Name("uncontended_mutex/duvuro");
BENCHMARK(Uncontended<std::recursive_mutex>)->Name("uncontended_mutex/std_recursive_mutex");
BENCHMARK(Uncontended<std::mutex>)->Name("uncontended_mutex/std_mutex");
BENCHMARK(SectionHolder)->Name("uncontended_holder/duvuro");
BENCHMARK(StdHolder)->Name("uncontended_holder/std_lock_guard");
BENCHMARK(Contended<Section>)->Name("contended4_section/duvuro")->Threads(4)->UseRealTime();
BENCHMARK(Contended<std::recursive_mutex>)->Name("contended4_section/std_recursive_mutex")->Threads(4)->UseRealTime();
BENCHMARK(Contended<std::mutex>)->Name("contended4_section/std_mutex")->Threads(4)->UseRealTime();
BENCHMARK(Contended<Mutex>)->Name("contended4_mutex/duvuro")->Threads(4)->UseRealTime();
BENCHMARK(Contended<std::recursive_mutex>)->Name("contended4_mutex/std_recursive_mutex")->Threads(4)->UseRealTime();
BENCHMARK(Contended<std::mutex>)->Name("contended4_mutex/std_mutex")->Threads(4)->UseRealTime();
BENCHMARK(EventPingPong)->Name("event_pingpong/duvuro")->UseRealTime();
BENCHMARK(StdPingPong)->Name("event_pingpong/std_condition_variable")->UseRealTime();

int main(int argc, char** argv) { return duvurobench::RunWithRatios(argc, argv); }
