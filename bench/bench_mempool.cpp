// Mixed small allocations: the memory pool against glibc malloc and
// mimalloc. Sizes run from 8 to 256 bytes, as container nodes and short
// strings take them.
//   batch_shuffled, batch_in_order, batch_reverse: 1024 blocks made, each
//          written, then given back in a shuffled order, in the order they
//          were made, or newest first;
//   churn: 1024 blocks live; each step gives a random one back and makes a
//          new one of another size in its place;
//   churn_4threads: the churn on four threads at once, each with its own
//          per-thread pool (GuTemplateClassAllocator), against the two
//          heaps' own per-thread caches.
// Linking mimalloc replaces malloc for the whole program (Debian's library
// exports it), so glibc's allocator is called by its own names,
// __libc_malloc and __libc_free. Groups are named "<case>/<implementation>";
// the program ends with the time ratios.
#include <benchmark/benchmark.h>
#include <mimalloc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "duvuro/gumemorypool.h"
#include "duvuro/os/guos.h"

extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* p);
}

namespace {

constexpr size_t kBlocks = 1024;
constexpr size_t kSteps = 4096;

struct Workload {
    std::vector<size_t> sizes;      // one per step
    std::vector<uint32_t> shuffled; // batch: an order of release
    std::vector<uint32_t> victim;   // churn: the block replaced at each step
};

const Workload& Work()
{
    static const Workload work = [] {
        Workload w;
        std::mt19937 rng(2024);
        for (size_t k = 0; k < kSteps; ++k) {
            // Mostly small, a tail up to 256.
            const unsigned r = rng() % 100;
            w.sizes.push_back(r < 60 ? 8 + rng() % 57 : r < 90 ? 65 + rng() % 64 : 129 + rng() % 128);
            w.victim.push_back(uint32_t(rng() % kBlocks));
        }
        for (uint32_t k = 0; k < kBlocks; ++k)
            w.shuffled.push_back(k);
        std::shuffle(w.shuffled.begin(), w.shuffled.end(), rng);
        return w;
    }();
    return work;
}

struct Pool {
    GuMemoryPool* pool;
    void* Get(size_t n) { return pool->Allocate(n); }
    void Put(void* p) { pool->Deallocate(p); }
};

struct Glibc {
    void* Get(size_t n) { return __libc_malloc(n); }
    void Put(void* p) { __libc_free(p); }
};

struct Mimalloc {
    void* Get(size_t n) { return mi_malloc(n); }
    void Put(void* p) { mi_free(p); }
};

enum Order { Shuffled, InOrder, Reverse };

template <class Heap>
void Batch(benchmark::State& state, Heap heap, Order order)
{
    const Workload& w = Work();
    std::vector<void*> blocks(kBlocks);
    for (auto _ : state) {
        for (size_t i = 0; i < kBlocks; ++i) {
            blocks[i] = heap.Get(w.sizes[i]);
            std::memset(blocks[i], int(i), 8);
        }
        benchmark::ClobberMemory();
        if (order == Shuffled) {
            for (uint32_t i : w.shuffled)
                heap.Put(blocks[i]);
        } else if (order == InOrder) {
            for (size_t i = 0; i < kBlocks; ++i)
                heap.Put(blocks[i]);
        } else {
            for (size_t i = kBlocks; i-- > 0;)
                heap.Put(blocks[i]);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kBlocks));
}

template <class Heap>
void Churn(benchmark::State& state, Heap heap)
{
    const Workload& w = Work();
    std::vector<void*> blocks(kBlocks);
    for (size_t i = 0; i < kBlocks; ++i)
        blocks[i] = heap.Get(w.sizes[i]);
    size_t step = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < kBlocks; ++k, step = (step + 1) % kSteps) {
            void*& slot = blocks[w.victim[step]];
            heap.Put(slot);
            slot = heap.Get(w.sizes[step]);
            std::memset(slot, int(k), 8);
        }
        benchmark::ClobberMemory();
    }
    for (void* p : blocks)
        heap.Put(p);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kBlocks));
}

void PoolBatch(benchmark::State& state, Order order)
{
    GuMemoryPool pool;
    Batch(state, Pool{&pool}, order);
}

void PoolChurn(benchmark::State& state)
{
    GuMemoryPool pool;
    Churn(state, Pool{&pool});
}

// Each benchmark thread takes its own pool, as a thread of a program does.
void ThreadPoolChurn(benchmark::State& state)
{
    GuMemoryPool* pool = GuTemplateClassAllocator();
    if (!pool) {
        state.SkipWithError("no per-thread pool (GU_MEMORYPOOL_ENABLE)");
        return;
    }
    Churn(state, Pool{pool});
}

void GlibcBatch(benchmark::State& state, Order order) { Batch(state, Glibc(), order); }
void GlibcChurn(benchmark::State& state) { Churn(state, Glibc()); }
void MimallocBatch(benchmark::State& state, Order order) { Batch(state, Mimalloc(), order); }
void MimallocChurn(benchmark::State& state) { Churn(state, Mimalloc()); }

void RegisterAll()
{
    const struct {
        const char* name;
        Order order;
    } batches[] = {{"batch_shuffled", Shuffled}, {"batch_in_order", InOrder}, {"batch_reverse", Reverse}};
    for (const auto& b : batches) {
        const std::string name = b.name;
        benchmark::RegisterBenchmark((name + "/duvuro").c_str(), PoolBatch, b.order);
        benchmark::RegisterBenchmark((name + "/malloc").c_str(), GlibcBatch, b.order);
        benchmark::RegisterBenchmark((name + "/mimalloc").c_str(), MimallocBatch, b.order);
    }
    benchmark::RegisterBenchmark("churn/duvuro", PoolChurn);
    benchmark::RegisterBenchmark("churn/malloc", GlibcChurn);
    benchmark::RegisterBenchmark("churn/mimalloc", MimallocChurn);
    // Wall time: the four threads run at once.
    benchmark::RegisterBenchmark("churn_4threads/duvuro", ThreadPoolChurn)->Threads(4)->UseRealTime();
    benchmark::RegisterBenchmark("churn_4threads/malloc", GlibcChurn)->Threads(4)->UseRealTime();
    benchmark::RegisterBenchmark("churn_4threads/mimalloc", MimallocChurn)->Threads(4)->UseRealTime();
}

} // namespace

int main(int argc, char** argv)
{
    // The per-thread pools are on for this program; the first call reads
    // the switch (and gives this thread its start-up pool).
    duvuro::os::EnvSet(u"GU_MEMORYPOOL_ENABLE", u"1");
    GuTemplateClassAllocator();
    RegisterAll();
    return duvurobench::RunWithRatios(argc, argv);
}
