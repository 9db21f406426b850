// Threads, thread-local slots and numbered thread-local values. A thread's
// handle is a record of our own that stays waitable after the thread has
// ended (a join would consume the thread); the system's thread id is known
// before ThreadStart returns, as CreateThread gives it. Thread-local slots
// are pthread keys, whose destructor is the slot's cleanup; the numbered
// values are pthread keys without one.
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <new>
#include <pthread.h>
#include <signal.h>
#include <sched.h>
#include <sys/resource.h>
#include <type_traits>
#include <unistd.h>

#include "duvuro/os/guos.h"
#include "duvuro/os/posix/posix_wait.h"

namespace duvuro {
namespace os {

// ---- thread-local slots -------------------------------------------------------

struct ThreadSlot {
    pthread_key_t key;
};

ThreadSlot* ThreadSlotCreate(ThreadSlotCleanup cleanup)
{
    ThreadSlot* slot = new (std::nothrow) ThreadSlot;
    if (!slot)
        return nullptr;
    if (pthread_key_create(&slot->key, cleanup) != 0) {
        delete slot;
        return nullptr;
    }
    return slot;
}

void* ThreadSlotGet(ThreadSlot* slot) { return slot ? pthread_getspecific(slot->key) : nullptr; }

bool ThreadSlotSet(ThreadSlot* slot, void* value) { return slot && pthread_setspecific(slot->key, value) == 0; }

// glibc's keys are small unsigned numbers, handed out from 0 up.
static_assert(std::is_integral<pthread_key_t>::value, "a pthread key must be a number to serve as an index");

int ThreadIndexCreate()
{
    pthread_key_t key;
    if (pthread_key_create(&key, nullptr) != 0)
        return -1;
    if (static_cast<unsigned long long>(key) > INT_MAX) {
        pthread_key_delete(key);
        return -1;
    }
    return static_cast<int>(key);
}

bool ThreadIndexFree(int index) { return index >= 0 && pthread_key_delete(pthread_key_t(index)) == 0; }

void* ThreadIndexGet(int index) { return index >= 0 ? pthread_getspecific(pthread_key_t(index)) : nullptr; }

bool ThreadIndexSet(int index, void* value)
{
    return index >= 0 && pthread_setspecific(pthread_key_t(index), value) == 0;
}

// ---- threads ------------------------------------------------------------------

struct ThreadHandle {
    // The owner's reference and the running thread's; the last one frees.
    std::atomic<int> references{2};
    bool caller = false; // the pseudo-handle of whichever thread uses it
    pthread_t thread{};
    uint32_t id = 0;    // 0 until the thread has told it (a futex word)
    uint32_t ended = 0; // 1 once main has returned (a futex word)
    ThreadMain main = nullptr;
    void* argument = nullptr;
    // The first wait that finds the thread ended joins it, so that the
    // thread's slot cleanups have run when a wait answers; a handle closed
    // unjoined detaches it instead.
    std::mutex joinLock;
    bool joined = false;
    bool detached = false;
};

namespace {

const size_t kLeastStack = 64 * 1024;
// Nice values a priority level moves a thread by.
const int kNicePerLevel = 5;

// The system's id of the calling thread, asked once per thread (a system
// call each time would weigh on every mutex acquisition). A forked child's
// one thread is a new thread with the old one's copy: it asks again.
thread_local uint32_t t_threadId = 0;

void ForgetThreadIdInChild() { t_threadId = 0; }

uint32_t SystemThreadId()
{
    if (t_threadId == 0) {
        static const bool watched = pthread_atfork(nullptr, nullptr, ForgetThreadIdInChild) == 0;
        (void)watched;
        t_threadId = uint32_t(gettid());
    }
    return t_threadId;
}

void Unreference(ThreadHandle* h)
{
    if (h->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete h;
}

void* RunThread(void* p)
{
    ThreadHandle* h = static_cast<ThreadHandle*>(p);
    __atomic_store_n(&h->id, SystemThreadId(), __ATOMIC_RELEASE);
    detail::Wake(&h->id, INT_MAX, false);
    h->main(h->argument);
    __atomic_store_n(&h->ended, 1u, __ATOMIC_RELEASE);
    detail::Wake(&h->ended, INT_MAX, false);
    Unreference(h);
    return nullptr;
}

size_t StackSizeFor(uint64_t requested)
{
    long least = sysconf(_SC_THREAD_STACK_MIN);
    size_t floor = least > 0 && size_t(least) > kLeastStack ? size_t(least) : kLeastStack;
    long page = sysconf(_SC_PAGESIZE);
    size_t pageSize = page > 0 ? size_t(page) : 4096;
    if (requested < floor)
        requested = floor;
    if (requested > SIZE_MAX - pageSize)
        return 0;
    return size_t((requested + pageSize - 1) / pageSize * pageSize);
}

ThreadHandle* CallerHandle()
{
    static ThreadHandle* const caller = [] {
        ThreadHandle* h = new ThreadHandle;
        h->caller = true;
        return h;
    }();
    return caller;
}

bool IsOwnThread(const ThreadHandle* h) { return !h->caller && pthread_equal(h->thread, pthread_self()); }

// The system's id of the thread a handle stands for, 0 once it has ended.
uint32_t LiveIdOf(const ThreadHandle* h)
{
    if (h->caller)
        return SystemThreadId();
    if (__atomic_load_n(&h->ended, __ATOMIC_ACQUIRE))
        return 0;
    return __atomic_load_n(&h->id, __ATOMIC_ACQUIRE);
}

} // namespace

ThreadHandle* ThreadStart(ThreadMain main, void* argument, uint64_t stackSize, uint32_t* id)
{
    if (!main) {
        errno = EINVAL;
        return nullptr;
    }
    ThreadHandle* h = new (std::nothrow) ThreadHandle;
    if (!h) {
        errno = ENOMEM;
        return nullptr;
    }
    h->main = main;
    h->argument = argument;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        delete h;
        return nullptr;
    }
    int r = 0;
    if (stackSize != 0) {
        const size_t size = StackSizeFor(stackSize);
        r = size ? pthread_attr_setstacksize(&attr, size) : EINVAL;
    }
    if (r == 0)
        r = pthread_create(&h->thread, &attr, RunThread, h);
    pthread_attr_destroy(&attr);
    if (r != 0) {
        delete h;
        errno = r;
        return nullptr;
    }
    uint32_t told;
    while ((told = __atomic_load_n(&h->id, __ATOMIC_ACQUIRE)) == 0)
        detail::WaitWhile(&h->id, 0, false, detail::Deadline(WaitForever));
    if (id)
        *id = told;
    return h;
}

WaitResult ThreadWait(ThreadHandle* h, uint64_t milliseconds)
{
    if (!h || h->caller || IsOwnThread(h))
        return WaitResult::Failed;
    const detail::Deadline deadline(milliseconds);
    while (!__atomic_load_n(&h->ended, __ATOMIC_ACQUIRE)) {
        if (deadline.Passed())
            return WaitResult::TimedOut;
        detail::WaitWhile(&h->ended, 0, false, deadline);
    }
    std::lock_guard<std::mutex> hold(h->joinLock);
    if (!h->joined && !h->detached) {
        if (pthread_join(h->thread, nullptr) != 0)
            return WaitResult::Failed;
        h->joined = true;
    }
    return WaitResult::Signalled;
}

void ThreadClose(ThreadHandle* h)
{
    if (!h || h->caller)
        return;
    {
        std::lock_guard<std::mutex> hold(h->joinLock);
        if (!h->joined && !h->detached) {
            pthread_detach(h->thread);
            h->detached = true;
        }
    }
    Unreference(h);
}

ThreadHandle* ThreadOfCaller() { return CallerHandle(); }

bool ThreadSetPriority(ThreadHandle* h, int priority)
{
    if (!h || priority < -2 || priority > 2) {
        errno = EINVAL;
        return false;
    }
    // The process's own nice value, as it was when first asked: the level
    // of "normal".
    static const int base = [] {
        errno = 0;
        int nice = getpriority(PRIO_PROCESS, id_t(getpid()));
        return errno ? 0 : nice;
    }();
    int nice = base - priority * kNicePerLevel;
    nice = nice < -20 ? -20 : nice > 19 ? 19 : nice;
    const uint32_t tid = LiveIdOf(h);
    if (tid == 0) {
        errno = ESRCH;
        return false;
    }
    return setpriority(PRIO_PROCESS, id_t(tid), nice) == 0;
}

namespace {

// Linux keeps a mask per thread and none for the process: the process's is
// the one it started with, taken while the program starts (before any
// thread of it is bound elsewhere).
bool StartingAffinity(uint64_t* mask)
{
    static const int64_t taken = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) != 0)
            return int64_t(-1);
        uint64_t bits = 0;
        for (int cpu = 0; cpu < 64; ++cpu)
            if (CPU_ISSET(cpu, &set))
                bits |= uint64_t(1) << cpu;
        return int64_t(bits);
    }();
    if (taken == -1)
        return false;
    *mask = uint64_t(taken);
    return true;
}

[[maybe_unused]] const bool kAffinityTaken = [] {
    uint64_t mask;
    return StartingAffinity(&mask);
}();

} // namespace

bool ProcessAffinity(uint64_t* mask) { return mask && StartingAffinity(mask); }

bool ThreadSetAffinity(ThreadHandle* h, uint64_t mask)
{
    if (!h || mask == 0) {
        errno = EINVAL;
        return false;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < 64; ++cpu)
        if (mask & (uint64_t(1) << cpu))
            CPU_SET(cpu, &set);
    if (h->caller)
        return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
    if (LiveIdOf(h) == 0) {
        errno = ESRCH;
        return false;
    }
    return pthread_setaffinity_np(h->thread, sizeof set, &set) == 0;
}

uint32_t CurrentThreadId() { return SystemThreadId(); }

uint32_t CurrentProcessId() { return uint32_t(getpid()); }

bool ProcessRunning(uint32_t processId)
{
    if (processId == 0 || processId > uint32_t(INT_MAX))
        return false;
    if (kill(pid_t(processId), 0) != 0 && errno != EPERM)
        return false;
    // A zombie still answers the signal test; its state says it ended.
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%u/stat", unsigned(processId));
    FILE* f = std::fopen(path, "re");
    if (!f)
        return true;
    char line[512];
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = 0;
    // "pid (name) S ...": the name may hold blanks and parentheses.
    const char* close = nullptr;
    for (const char* c = line; *c; ++c)
        if (*c == ')')
            close = c;
    return !(close && close[1] == ' ' && (close[2] == 'Z' || close[2] == 'X'));
}

int CurrentProcessor() { return sched_getcpu(); }

int ProcessorCount()
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 && n < INT_MAX ? int(n) : -1;
}

void SleepMs(uint64_t milliseconds)
{
    const detail::Deadline deadline(milliseconds);
    for (;;) {
        const int64_t left = deadline.Left();
        if (left <= 0)
            return;
        struct timespec ts;
        ts.tv_sec = time_t(left / 1000000000);
        ts.tv_nsec = long(left % 1000000000);
        nanosleep(&ts, nullptr);
    }
}

} // namespace os
} // namespace duvuro
