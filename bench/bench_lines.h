// The arguments of the typical log lines that the formatter and the
// string's narrow Format are measured on, hidden from the optimiser before
// each line.
#ifndef DUVURO_BENCH_LINES_H
#define DUVURO_BENCH_LINES_H

#include <benchmark/benchmark.h>

#include "bench_ratio.h"

namespace duvurobench {

struct LineArgs {
    const char* name = "copy";
    const char* version = "1.3.1";
    const char* platform = "x64_n6";
    const char* computer = "workstation";
    const char* collection = "collection";
    int items = 1234;
    int step = 7;
    double seconds = 3.14159;
    void Touch()
    {
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(version);
        benchmark::DoNotOptimize(platform);
        benchmark::DoNotOptimize(computer);
        benchmark::DoNotOptimize(collection);
        benchmark::DoNotOptimize(items);
        benchmark::DoNotOptimize(step);
        seconds = Opaque(seconds);
    }
};

} // namespace duvurobench

#endif
