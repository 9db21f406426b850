// GuString against std::u16string: appending one character and a short
// text, assignment and copying. Groups are named "<case>/duvuro" and
// "<case>/u16string"; the program ends with the time ratios.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_ratio.h"
#include "duvuro/gustring.h"

namespace {

// Runs the same template for GuString and for std::u16string, so both types do identical work
// through +=, = and the copy constructor. RegisterAll names the cases and sizes, and Pair
// registers the two instantiations of each under one group name. The benchmarks exist only after
// RegisterAll has run, so main calls it before the runner.
const GWCHAR kShort[] = u"short text";
// This text and the next are both 32 units long, so switching between them in Assign never changes
// the length.
const GWCHAR kText32[] = u"a text of thirty-two characters!";
const GWCHAR kOther32[] = u"another text of thirty-two chars";

template <typename S>
void AppendChar(benchmark::State& state, int n)
{
    for (auto _ : state) {
        // The string starts empty in every round, so its growth and its release are timed with the
        // appends.
        S s;
        // The low four bits of i run through 'a' to 'p' and begin again at i = 16. The cast is
        // needed because the sum is an int.
        for (int i = 0; i < n; ++i)
            s += GWCHAR(u'a' + (i & 15));
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

template <typename S>
void AppendText(benchmark::State& state, int n)
{
    for (auto _ : state) {
        // Each append adds 10 units, so n = 10000 ends at 100,000 units.
        S s;
        for (int i = 0; i < n; ++i)
            s += kShort;
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Two texts of the same length in turn: after the first round the block is
// reused.
template <typename S>
void Assign(benchmark::State& state, int)
{
    S s;
    bool flip = false;
    for (auto _ : state) {
        s = flip ? kText32 : kOther32;
        flip = !flip;
        benchmark::DoNotOptimize(s);
    }
}

template <typename S>
void Copy(benchmark::State& state, int n)
{
    // Built before the loop, so only making and destroying the copy is timed.
    S source;
    for (int i = 0; i < n; ++i)
        source += GWCHAR(u'a' + (i & 15));
    for (auto _ : state) {
        S copy(source);
        benchmark::DoNotOptimize(copy);
    }
}

// The size n is stored with each registration and passed after the state, hence the common
// signature; Assign takes the number and ignores it.
void Pair(const std::string& group, void (*duvuro)(benchmark::State&, int), void (*peer)(benchmark::State&, int), int n)
{
    benchmark::RegisterBenchmark((group + "/duvuro").c_str(), duvuro, n);
    benchmark::RegisterBenchmark((group + "/u16string").c_str(), peer, n);
}

void RegisterAll()
{
    for (int n : {16, 1000, 100000})
        Pair("append_char_" + std::to_string(n), AppendChar<GuString>, AppendChar<std::u16string>, n);
    for (int n : {4, 100, 10000})
        Pair("append_text_" + std::to_string(n), AppendText<GuString>, AppendText<std::u16string>, n);
    Pair("assign_32", Assign<GuString>, Assign<std::u16string>, 0);
    for (int n : {8, 32, 1000})
        Pair("copy_" + std::to_string(n), Copy<GuString>, Copy<std::u16string>, n);
}

} // namespace

int main(int argc, char** argv)
{
    RegisterAll();
    return duvurobench::RunWithRatios(argc, argv);
}
