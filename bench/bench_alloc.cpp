// Small-block allocation: the page allocator against glibc malloc and
// std::pmr::monotonic_buffer_resource. A round makes 1024 blocks of 8 to 120
// bytes, writes into each, and gives them all back (one by one where the
// allocator can, at once for the monotonic resource). Groups are named
// "<case>/<implementation>"; the program ends with the time ratios.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory_resource>
#include <vector>

#include "bench_ratio.h"
#include "duvuro/gupagealloc.h"

namespace {

constexpr size_t kBlocks = 1024;

// Sizes of the kind INI keys, XML names and short strings take.
const std::vector<size_t>& Sizes()
{
    static const std::vector<size_t> sizes = [] {
        std::vector<size_t> v(kBlocks);
        unsigned x = 12345;
        for (size_t& n : v) {
            x = x * 1103515245u + 12345u;
            n = 8 + (x >> 16) % 113;
        }
        return v;
    }();
    return sizes;
}

void PageAllocator(benchmark::State& state, bool threadSafe)
{
    const std::vector<size_t>& sizes = Sizes();
    std::vector<void*> blocks(kBlocks);
    GuPageAllocator allocator(65536, threadSafe);
    for (auto _ : state) {
        for (size_t i = 0; i < kBlocks; ++i) {
            blocks[i] = allocator.Allocate(sizes[i]);
            std::memset(blocks[i], int(i), 8);
        }
        benchmark::ClobberMemory();
        for (size_t i = 0; i < kBlocks; ++i)
            allocator.Deallocate(blocks[i]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kBlocks));
}

void PageAllocatorClear(benchmark::State& state)
{
    const std::vector<size_t>& sizes = Sizes();
    GuPageAllocator allocator(65536);
    for (auto _ : state) {
        for (size_t i = 0; i < kBlocks; ++i)
            std::memset(allocator.Allocate(sizes[i]), int(i), 8);
        benchmark::ClobberMemory();
        allocator.Clear();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kBlocks));
}

void Malloc(benchmark::State& state)
{
    const std::vector<size_t>& sizes = Sizes();
    std::vector<void*> blocks(kBlocks);
    for (auto _ : state) {
        for (size_t i = 0; i < kBlocks; ++i) {
            blocks[i] = std::malloc(sizes[i]);
            std::memset(blocks[i], int(i), 8);
        }
        benchmark::ClobberMemory();
        for (size_t i = 0; i < kBlocks; ++i)
            std::free(blocks[i]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kBlocks));
}

void Monotonic(benchmark::State& state)
{
    const std::vector<size_t>& sizes = Sizes();
    std::pmr::monotonic_buffer_resource resource(65536);
    for (auto _ : state) {
        for (size_t i = 0; i < kBlocks; ++i)
            std::memset(resource.allocate(sizes[i], 8), int(i), 8);
        benchmark::ClobberMemory();
        resource.release();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kBlocks));
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("small_blocks/duvuro", PageAllocator, false);
    benchmark::RegisterBenchmark("small_blocks/malloc", Malloc);
    benchmark::RegisterBenchmark("small_blocks/pmr_monotonic", Monotonic);
    benchmark::RegisterBenchmark("small_blocks_locked/duvuro", PageAllocator, true);
    benchmark::RegisterBenchmark("small_blocks_locked/malloc", Malloc);
    // Released all at once: the page allocator's Clear, as INI files and XML
    // documents drop their strings, against malloc's frees and the
    // monotonic resource's release.
    benchmark::RegisterBenchmark("small_blocks_cleared/duvuro", PageAllocatorClear);
    benchmark::RegisterBenchmark("small_blocks_cleared/malloc", Malloc);
    benchmark::RegisterBenchmark("small_blocks_cleared/pmr_monotonic", Monotonic);
}

} // namespace

int main(int argc, char** argv)
{
    RegisterAll();
    return duvurobench::RunWithRatios(argc, argv);
}
