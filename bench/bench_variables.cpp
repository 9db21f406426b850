// Expansion of a text that refers to 50 variables: the variable manager
// against glibc's wordexp (WRDE_NOCMD, the variables in the environment);
// and the cost of values that name each other, which the limits bound.
// Groups are named "<case>/duvuro" and "<case>/wordexp"; the program ends
// with the time ratios.
#include <benchmark/benchmark.h>

#include <wordexp.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_ratio.h"
#include "duvuro/guvariablemanager.h"

namespace {

const int kVariables = 50;

std::string Name(int i)
{
    char b[16];
    std::snprintf(b, sizeof b, "BENCHV%02d", i);
    return b;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// "$BENCHV00 $BENCHV01 ..." or with braces.
std::string Text(bool braces)
{
    std::string text;
    for (int i = 0; i < kVariables; ++i)
        text += (i ? " " : "") + (braces ? "${" + Name(i) + "}" : "$" + Name(i));
    return text;
}

struct Fixture {
    Fixture()
    {
        for (int i = 0; i < kVariables; ++i) {
            const std::string value = "value_of_variable_" + std::to_string(i);
            setenv(Name(i).c_str(), value.c_str(), 1);
            manager.AddVariable(Wide(Name(i)).c_str(), Wide(value).c_str(), 0);
        }
    }
    GuVariableManager manager;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void Duvuro(benchmark::State& state, bool braces)
{
    GuVariableManager& m = Shared().manager;
    const std::u16string text = Wide(Text(braces));
    GWCHAR out[4096];
    for (auto _ : state) {
        int n = m.ExpandVariable(text.c_str(), out, 4096, nullptr, nullptr, false);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * kVariables);
}

void WordExp(benchmark::State& state, bool braces)
{
    Shared();
    const std::string text = Text(braces);
    for (auto _ : state) {
        wordexp_t words;
        if (wordexp(text.c_str(), &words, WRDE_NOCMD) != 0) {
            state.SkipWithError("wordexp failed");
            break;
        }
        benchmark::DoNotOptimize(words.we_wordv);
        wordfree(&words);
    }
    state.SetItemsProcessed(state.iterations() * kVariables);
}

// Values that name each other several times, assigned over and over: each
// round would triple them, so the length limit soon refuses the assignment.
// What one round costs once the values are at the limit (no peer: the
// figure to watch is that it stays in milliseconds).
void NamesEachOther(benchmark::State& state)
{
    const GWCHAR* const steps[][2] = {
        {u"a", u"%A%;%A%%A%"}, {u"A", u"%A%%A%%A%"}, {u"P_1", u"%A%%A%%A%"}, {u"A", u"%P_1%%X%${A}"}};
    GuVariableManager m;
    for (int round = 0; round < 4; ++round)
        for (const auto& step : steps)
            m.AddVariable(step[0], step[1], 0);
    for (auto _ : state) {
        for (const auto& step : steps) {
            benchmark::DoNotOptimize(m.AddVariable(step[0], step[1], 0));
            benchmark::DoNotOptimize(m.GetVariable(step[0], true));
        }
    }
}

BENCHMARK(NamesEachOther)->Name("names_each_other/duvuro")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Duvuro, dollar, false)->Name("expand50_dollar/duvuro");
BENCHMARK_CAPTURE(WordExp, dollar, false)->Name("expand50_dollar/wordexp");
BENCHMARK_CAPTURE(Duvuro, braces, true)->Name("expand50_braces/duvuro");
BENCHMARK_CAPTURE(WordExp, braces, true)->Name("expand50_braces/wordexp");

} // namespace

int main(int argc, char** argv) { return duvurobench::RunWithRatios(argc, argv); }
