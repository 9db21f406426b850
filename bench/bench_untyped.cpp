// The untyped array's sort (Shell's method, address order) against std::sort
// on the same 10^6 pointers in random order, and the halving search that the
// recorded order gives against std::lower_bound. Groups are named
// "<case>/duvuro" and "<case>/std"; the program ends with the time ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "duvuro/guuntyped.h"

namespace {

const int kPointers = 1000000;

// Addresses spread over the whole 64-bit range, as heap and mapped blocks lie.
const std::vector<void*>& Pointers()
{
    // Built on the first call and shared by the benchmarks after that. The fixed seed gives the
    // same addresses in the same order on each run, so both sides work on equal input.
    static const std::vector<void*> pointers = [] {
        std::mt19937_64 random(42);
        std::vector<void*> out(kPointers);
        for (void*& p : out)
            p = reinterpret_cast<void*>(uintptr_t(random()));
        return out;
    }();
    return pointers;
}

void ArraySort(benchmark::State& state)
{
    std::vector<void*> source = Pointers();
    GuArray a;
    for (auto _ : state) {
        // Each sort leaves the array in order, so the random order is copied back before the next
        // one. The pause keeps that copy out of the measured time.
        state.PauseTiming();
        a.Copy(int(source.size()), source.data());
        state.ResumeTiming();
        a.sort(nullptr);
        benchmark::DoNotOptimize(a.internalArray());
    }
    state.SetItemsProcessed(state.iterations() * kPointers);
}

void StdSort(benchmark::State& state)
{
    const std::vector<void*>& source = Pointers();
    std::vector<void*> v;
    for (auto _ : state) {
        state.PauseTiming();
        v = source;
        state.ResumeTiming();
        // Comparing as integers gives plain address order; the built-in < on unrelated pointers
        // has no specified result.
        std::sort(v.begin(), v.end(),
                  [](void* x, void* y) { return reinterpret_cast<uintptr_t>(x) < reinterpret_cast<uintptr_t>(y); });
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kPointers);
}

void ArrayFind(benchmark::State& state)
{
    std::vector<void*> source = Pointers();
    GuArray a;
    a.Copy(int(source.size()), source.data());
    // Sorted once, before the timed loop, so that the lookups can use the recorded order. The keys
    // come from source, which stays in random order.
    a.sort(nullptr);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.getIndex(source[i]));
        // 7919 shares no factor with 1000000, so the walk visits each index once before it
        // repeats: 0, 7919, ... 997794, then 1005713 wraps to 5713.
        i = (i + 7919) % source.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void StdFind(benchmark::State& state)
{
    const std::vector<void*>& source = Pointers();
    std::vector<uintptr_t> v;
    for (void* p : source)
        v.push_back(reinterpret_cast<uintptr_t>(p));
    std::sort(v.begin(), v.end());
    size_t i = 0;
    for (auto _ : state) {
        const uintptr_t key = reinterpret_cast<uintptr_t>(source[i]);
        // Each key is in v, so the lower bound is its match, and subtracting begin() turns it into
        // an index.
        benchmark::DoNotOptimize(std::lower_bound(v.begin(), v.end(), key) - v.begin());
        i = (i + 7919) % source.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("sort_pointers_1e6/duvuro", ArraySort)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sort_pointers_1e6/std", StdSort)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("find_pointer_1e6/duvuro", ArrayFind);
    benchmark::RegisterBenchmark("find_pointer_1e6/std", StdFind);
}

} // namespace

int main(int argc, char** argv)
{
    // The benchmarks must be registered before the run starts, as only registered ones are run.
    RegisterAll();
    return duvurobench::RunWithRatios(argc, argv);
}
