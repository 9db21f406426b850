// The containers against the standard ones: GuTemplateArray and GuArrayTempl
// appends against std::vector, GuTList appends and walks against std::list.
// Groups are named "<case>/duvuro" and "<case>/std"; the program ends with
// the time ratios.
#include <benchmark/benchmark.h>

#include <list>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "duvuro/guarray.h"
#include "duvuro/gucrtallocator.h"
#include "duvuro/gulist.h"
#include "duvuro/gustring.h"

namespace {

// Eleven UTF-16 units, held by each string the two string cases append.
const GWCHAR kText[] = u"an argument";

// The array is made and destroyed inside the timed loop, so one iteration covers growth from empty
// to n elements as well as the release of the memory.
void TemplateArrayInts(benchmark::State& state, int n)
{
    for (auto _ : state) {
        GuTemplateArray<int, GuCRTAllocator> a;
        for (int i = 0; i < n; ++i)
            a.Add(i);
        benchmark::DoNotOptimize(a.GetData());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// No reserve call, so the vector's repeated growth and the moving of its elements are part of the
// measured time.
void VectorInts(benchmark::State& state, int n)
{
    for (auto _ : state) {
        std::vector<int> a;
        for (int i = 0; i < n; ++i)
            a.push_back(i);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The source string is built once, outside the timing. Each Add is given that same object, so the
// loop measures copying into the array, not building a string from characters, and then destroying
// the n elements.
void TemplateArrayStrings(benchmark::State& state, int n)
{
    const GuString text(kText);
    for (auto _ : state) {
        GuTemplateArray<GuString, GuCRTAllocator> a;
        for (int i = 0; i < n; ++i)
            a.Add(text);
        benchmark::DoNotOptimize(a.GetData());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void VectorStrings(benchmark::State& state, int n)
{
    const GuString text(kText);
    for (auto _ : state) {
        std::vector<GuString> a;
        for (int i = 0; i < n; ++i)
            a.push_back(text);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void ArrayTemplUints(benchmark::State& state, int n)
{
    for (auto _ : state) {
        GuArrayTempl<unsigned> a;
        for (int i = 0; i < n; ++i)
            a.Add(unsigned(i));
        benchmark::DoNotOptimize(a.GetData());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void VectorUints(benchmark::State& state, int n)
{
    for (auto _ : state) {
        std::vector<unsigned> a;
        for (int i = 0; i < n; ++i)
            a.push_back(unsigned(i));
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Only addresses are stored and nothing reads through them, so the contents of values do not
// matter.
void TListAppend(benchmark::State& state, int n)
{
    static int values[16];
    for (auto _ : state) {
        GuTList<int*, GuCRTAllocator> list;
        // The mask keeps the index within the 16 elements: i = 17 stores values + 1.
        for (int i = 0; i < n; ++i)
            list.AddTail(values + (i & 15));
        benchmark::DoNotOptimize(list.GetTail());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void StdListAppend(benchmark::State& state, int n)
{
    static int values[16];
    for (auto _ : state) {
        std::list<int*> list;
        for (int i = 0; i < n; ++i)
            list.push_back(values + (i & 15));
        // back() needs a non-empty list, so n must be at least 1; the smallest size registered is
        // 16.
        benchmark::DoNotOptimize(list.back());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The list is filled before the timed loop and reused by every iteration, so only following the
// links and reading the data is measured, not allocation.
void TListWalk(benchmark::State& state, int n)
{
    GuTList<int, GuCRTAllocator> list;
    for (int i = 0; i < n; ++i)
        list.AddTail(i);
    for (auto _ : state) {
        // Adding up the data forces a read of each node. The sum needs 64 bits: for n = 100000 it
        // is 4,999,950,000, more than a 32-bit int holds.
        long long sum = 0;
        for (auto* node = list.GetHead(); node; node = node->next)
            sum += node->data;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void StdListWalk(benchmark::State& state, int n)
{
    std::list<int> list;
    for (int i = 0; i < n; ++i)
        list.push_back(i);
    for (auto _ : state) {
        long long sum = 0;
        for (int v : list)
            sum += v;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Registers both sides under one group name with the same n, so that their times can be compared.
// The group "list_walk_16" gives "list_walk_16/duvuro" and "list_walk_16/std".
void Pair(const std::string& group, void (*duvuro)(benchmark::State&, int), void (*peer)(benchmark::State&, int), int n)
{
    benchmark::RegisterBenchmark((group + "/duvuro").c_str(), duvuro, n);
    benchmark::RegisterBenchmark((group + "/std").c_str(), peer, n);
}

void RegisterAll()
{
    // The size becomes part of the group name, which keeps the three sizes in separate groups.
    // Five pairs for each size make 30 benchmarks.
    for (int n : {16, 1000, 100000}) {
        const std::string size = std::to_string(n);
        Pair("array_int_" + size, TemplateArrayInts, VectorInts, n);
        Pair("array_string_" + size, TemplateArrayStrings, VectorStrings, n);
        Pair("arraytempl_uint_" + size, ArrayTemplUints, VectorUints, n);
        Pair("list_append_" + size, TListAppend, StdListAppend, n);
        Pair("list_walk_" + size, TListWalk, StdListWalk, n);
    }
}

} // namespace

int main(int argc, char** argv)
{
    RegisterAll();
    return duvurobench::RunWithRatios(argc, argv);
}
