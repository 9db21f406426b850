// Runs a benchmark program and ends with the ratio of the library's time to
// each peer's, so a regression against a peer is one line to read.
//
// Name benchmarks "<group>/<implementation>" ("format_log/duvuro",
// "format_log/swprintf"); every group that has the subject ("duvuro") gets
// one ratio per peer: subject time / peer time, below 1 when the subject is
// faster. With --benchmark_repetitions the median is compared; CPU time is
// compared, or real time for a benchmark that asks for it (UseRealTime).
#ifndef DUVURO_BENCH_RATIO_H
#define DUVURO_BENCH_RATIO_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace duvurobench {

// Wraps the display reporter the command line asks for (console, JSON, CSV,
// colours) and remembers each benchmark's CPU time per iteration.
class RatioReporter : public benchmark::BenchmarkReporter {
public:
    // The default display reporter belongs to the benchmark library.
    RatioReporter() : display_(benchmark::CreateDefaultDisplayReporter()) {}

    bool ReportContext(const Context& context) override { return display_->ReportContext(context); }
    void Finalize() override { display_->Finalize(); }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        display_->ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate && !median)
                continue;
            const std::string& name = r.run_name.function_name;
            auto it = times_.find(name);
            if (it == times_.end()) {
                order_.push_back(name);
                it = times_.emplace(name, Time()).first;
            }
            // A median, once there, wins over single repetitions. A
            // benchmark measured in real time (threads that wait for each
            // other) is compared by that.
            if (median || !it->second.median) {
                const double time =
                    r.run_name.time_type == "real_time" ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime();
                it->second.seconds = time / benchmark::GetTimeUnitMultiplier(r.time_unit);
                it->second.median = median;
            }
        }
    }

    // Prints one line per group that has the subject: its ratio to each peer.
    void PrintRatios(const std::string& subject) const
    {
        std::vector<std::string> groups;
        std::map<std::string, std::vector<std::pair<std::string, double>>> members;
        for (const std::string& name : order_) {
            const size_t slash = name.rfind('/');
            if (slash == std::string::npos)
                continue;
            const std::string group = name.substr(0, slash);
            if (!members.count(group))
                groups.push_back(group);
            members[group].emplace_back(name.substr(slash + 1), times_.at(name).seconds);
        }
        bool header = false;
        for (const std::string& group : groups) {
            double own = -1;
            size_t peers = 0;
            for (const auto& m : members[group]) {
                if (m.first == subject)
                    own = m.second;
                else if (m.second > 0)
                    ++peers;
            }
            if (own < 0 || peers == 0)
                continue;
            if (!header) {
                std::printf("\n%s time / peer time (below 1: %s is faster)\n", subject.c_str(), subject.c_str());
                header = true;
            }
            std::printf("  %-24s", group.c_str());
            for (const auto& m : members[group])
                if (m.first != subject && m.second > 0)
                    std::printf("  %s/%s %.2f", subject.c_str(), m.first.c_str(), own / m.second);
            std::printf("\n");
        }
    }

private:
    struct Time {
        double seconds = 0;
        bool median = false;
    };
    benchmark::BenchmarkReporter* display_;
    std::map<std::string, Time> times_;
    std::vector<std::string> order_;
};

// The value, read through a pointer that the compiler has lost track of, so
// that no call can be folded into a constant. Floating-point arguments go
// through this, never through benchmark::DoNotOptimize on the variable: GCC
// 12 builds that asm ("+m,r") so that it reads the variable's memory before
// the value is ever stored there, and the benchmark then measures whatever
// the stack held (0.0 here) instead of the value it names.
template <class T>
inline T Opaque(const T& value)
{
    const T* p = &value;
    benchmark::DoNotOptimize(p);
    return *p;
}

// The body of a benchmark program's main: runs what the command line selects
// and prints the ratios.
inline int RunWithRatios(int argc, char** argv, const std::string& subject = "duvuro")
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(subject);
    benchmark::Shutdown();
    return 0;
}

} // namespace duvurobench

#endif
