// The cost of a developer trace: a trace site while tracing is off (the
// library's own sites, and the three calls an application writes), against
// an spdlog call below its logger's level; and lines per second with tracing
// on into its trace file, against spdlog writing the same lines with a time
// prefix to a file sink, flushed after each line: each line reaches the
// system at once on both sides (the trace file takes one write per trace).
#include <benchmark/benchmark.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench_ratio.h"
#include "duvuro/detail/gutrace.h"
#include "duvuro/guapplication.h"
#include "duvuro/verbose/guverbosemanager.h"
#include "duvuro/verbose/guverboseroutines.h"

namespace {

namespace fs = std::filesystem;

const char kTraceFile[] = "bench/bench_tracing.cpp";

fs::path BenchFile(const char* name) { return fs::temp_directory_path() / name; }

// The current application, whose verbose manager is not started.
GuVerboseManager& Manager() { return *GuApplication::GetCurrentApp()->GetVerboseManager(); }

std::shared_ptr<spdlog::logger> SpdLogger(const char* name, const fs::path& path)
{
    spdlog::drop(name);
    // Thread-safe, as the trace file is.
    auto logger = spdlog::basic_logger_mt(name, path.string(), true);
    logger->set_pattern("[%H:%M:%S:%e]: %v");
    logger->flush_on(spdlog::level::trace);
    return logger;
}

// ---- a site while tracing is off ---------------------------------------------------------------

void DisabledSiteDuvuro(benchmark::State& state)
{
    Manager();
    int step = 0;
    for (auto _ : state) {
        DUVURO_TRACE(4, g_VerboseModuleThread, u"step %d done", step);
        benchmark::ClobberMemory();
        ++step;
    }
}

// The three calls of an application's own site: the level test asks the
// current application's manager.
void DisabledPublicSiteDuvuro(benchmark::State& state)
{
    Manager();
    int step = 0;
    for (auto _ : state) {
        if (GuVerboseGetVerbosityLevel() >= GU_VERBOSE_DEBUG && GuVerboseSetLocation(kTraceFile, __LINE__))
            GuVerboseOutput(g_VerboseModuleThread, u"step %d done", step);
        benchmark::ClobberMemory();
        ++step;
    }
}

void DisabledSiteSpdlog(benchmark::State& state)
{
    const fs::path path = BenchFile("bench_tracing_spdlog_off.log");
    auto logger = SpdLogger("off", path);
    logger->set_level(spdlog::level::info);
    int step = 0;
    for (auto _ : state) {
        logger->debug("step {} done", step);
        benchmark::ClobberMemory();
        ++step;
    }
    spdlog::drop("off");
    logger.reset();
    fs::remove(path);
}

// ---- lines with tracing on ---------------------------------------------------------------------

void EnabledLineDuvuro(benchmark::State& state)
{
    const fs::path path = BenchFile("bench_tracing_duvuro.log");
    GuVerboseManager& manager = Manager();
    if (!manager.IsVerboseModeEnabled()) {
        manager.SetOutputPathName(GuString(path.u16string().c_str()));
        manager.SetFileAccess(GuVerboseManager::FileAccessUnique);
        if (!manager.Start(nullptr, false, true)) {
            state.SkipWithError("tracing did not start");
            return;
        }
    }
    const GWCHAR* name = u"collection";
    int step = 0;
    for (auto _ : state) {
        DUVURO_TRACE(3, g_VerboseModuleThread, u"step %d of %s done", ++step, name);
    }
    state.SetItemsProcessed(state.iterations());
}

// Made once, as the trace file is opened once: both files grow over all the
// runs of their benchmark.
spdlog::logger& SpdTraceLogger()
{
    static std::shared_ptr<spdlog::logger> logger = SpdLogger("on", BenchFile("bench_tracing_spdlog.log"));
    return *logger;
}

void EnabledLineSpdlog(benchmark::State& state)
{
    spdlog::logger& logger = SpdTraceLogger();
    const char* name = "collection";
    int step = 0;
    for (auto _ : state) {
        logger.info("step {} of {} done", ++step, name);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(DisabledSiteDuvuro)->Name("disabled_site/duvuro");
BENCHMARK(DisabledPublicSiteDuvuro)->Name("disabled_public_site/duvuro");
BENCHMARK(DisabledSiteSpdlog)->Name("disabled_site/spdlog");
BENCHMARK(DisabledSiteSpdlog)->Name("disabled_public_site/spdlog");
// The disabled sites come first: once tracing starts it stays on.
BENCHMARK(EnabledLineDuvuro)->Name("enabled_line/duvuro");
BENCHMARK(EnabledLineSpdlog)->Name("enabled_line/spdlog");

} // namespace

int main(int argc, char** argv)
{
    const int result = duvurobench::RunWithRatios(argc, argv);
    // Suspended, the default application's end writes no default
    // configuration file into the home folder.
    if (Manager().IsVerboseModeEnabled())
        Manager().Suspend(true);
    std::error_code ec;
    spdlog::drop_all();
    fs::remove(BenchFile("bench_tracing_duvuro.log"), ec);
    fs::remove(BenchFile("bench_tracing_spdlog.log"), ec);
    return result;
}
