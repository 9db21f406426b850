// The cost of one logged line on quorvane's road into its log file: the
// library logger queues the line and the tool's own callback drains the
// queue into its log file (copy, carriage returns removed, level prefix,
// text, and the line through to the file), against spdlog writing the same
// lines to a file through a message-only pattern, flushed after each one as
// well. The whole report of one run is measured the same way: what writing
// each line through costs a run. The "_unflushed" groups measure the
// logger's own road into a file, without a callback and without a flush
// per line (its own file: CR LF line ends, UTF-8), against spdlog unflushed
// with the same line end: what the logger itself costs a line.
#include <benchmark/benchmark.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_ratio.h"
#include "clogoutput.h"
#include "duvuro/guapplication.h"
#include "duvuro/gulogger.h"

namespace {

namespace fs = std::filesystem;

// Lines per run: a fixed number keeps the files a few tens of MiB.
constexpr benchmark::IterationCount kLines = 400000;

fs::path BenchFile(const char* name) { return fs::temp_directory_path() / name; }

// The library started and its logger made, as in the tool, its lines going
// to the log file alone.
GuLogger* ToolLogger(CLogOutput& out, const fs::path& path)
{
    GuApplication::GetCurrentApp();
    GuLogger* logger = GuLogger::GetInstance();
    out.m_bConsole = 0;
    out.CreateLogFile(GuString(path.u16string().c_str()));
    logger->SetCallback(OnLoggerLines, &out, 1);
    return logger;
}

std::shared_ptr<spdlog::logger> SpdLogger(const char* name, const fs::path& path, bool flushEachLine = true)
{
    spdlog::drop(name);
    auto logger = spdlog::basic_logger_st(name, path.string(), true);
    logger->set_pattern("%v");
    // The tool writes each line through; so does its peer.
    if (flushEachLine)
        logger->flush_on(spdlog::level::trace);
    else
        logger->flush_on(spdlog::level::off);
    return logger;
}

// The library started and its logger writing its own file alone: no
// callback, no flush per line; the lines still queue, as they always do.
GuLogger* OwnFileLogger(const fs::path& path)
{
    GuApplication::GetCurrentApp();
    GuLogger* logger = GuLogger::GetInstance();
    fs::remove(path);
    logger->SetCallback(nullptr, nullptr, 1);
    logger->EnableFlushAuto(0);
    logger->SetOutputFile(path.u16string().c_str());
    logger->SetOutputMode(GuLogger::OutputFile);
    return logger;
}

void EndOwnFile(GuLogger* logger)
{
    logger->SetOutputMode(GuLogger::OutputCallback);
    logger->SetOutputFile(nullptr);
    logger->EnableFlushAuto(1);
    logger->Empty();
}

// ---- a formatted line: "step %d of %s done" ---------------------------------

void FormattedDuvuro(benchmark::State& state)
{
    const fs::path path = BenchFile("bench_logger_duvuro.log");
    {
        CLogOutput out;
        GuLogger* logger = ToolLogger(out, path);
        const GWCHAR* name = u"collection";
        int step = 0;
        for (auto _ : state) {
            benchmark::DoNotOptimize(name);
            logger->Log(GuLogger::LevelInfo, u"step %d of %s done", ++step, name);
        }
        logger->SetCallback(nullptr, nullptr, 1);
    }
    fs::remove(path);
}

void FormattedSpdlog(benchmark::State& state)
{
    const fs::path path = BenchFile("bench_logger_spdlog.log");
    auto logger = SpdLogger("formatted", path);
    const char* name = "collection";
    int step = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(name);
        logger->info("step {} of {} done", ++step, name);
    }
    logger->flush();
    spdlog::drop("formatted");
    logger.reset();
    fs::remove(path);
}

void FormattedUnflushedDuvuro(benchmark::State& state)
{
    const fs::path path = BenchFile("bench_logger_duvuro_own.log");
    GuLogger* logger = OwnFileLogger(path);
    const GWCHAR* name = u"collection";
    int step = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(name);
        logger->Log(GuLogger::LevelInfo, u"step %d of %s done", ++step, name);
    }
    EndOwnFile(logger);
    fs::remove(path);
}

void FormattedUnflushedSpdlog(benchmark::State& state)
{
    const fs::path path = BenchFile("bench_logger_spdlog_own.log");
    auto logger = SpdLogger("formatted_unflushed", path, false);
    logger->set_formatter(std::make_unique<spdlog::pattern_formatter>("%v", spdlog::pattern_time_type::local, "\r\n"));
    const char* name = "collection";
    int step = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(name);
        logger->info("step {} of {} done", ++step, name);
    }
    logger->flush();
    spdlog::drop("formatted_unflushed");
    logger.reset();
    fs::remove(path);
}

// ---- a captured chunk queued as text: one line of a script's output ----------

const char kCaptured8[] = "    IPv4 address. . . . . . . . . . . : 192.0.2.2 (100% up)\n";
const GWCHAR kCaptured16[] = u"    IPv4 address. . . . . . . . . . . : 192.0.2.2 (100% up)\n";

void CapturedDuvuro(benchmark::State& state)
{
    const fs::path path = BenchFile("bench_logger_duvuro_text.log");
    {
        CLogOutput out;
        GuLogger* logger = ToolLogger(out, path);
        const GWCHAR* text = kCaptured16;
        for (auto _ : state) {
            benchmark::DoNotOptimize(text);
            logger->LogText(GuLogger::LevelInfo | GuLogger::LevelNoLineEnd, text);
        }
        logger->SetCallback(nullptr, nullptr, 1);
    }
    fs::remove(path);
}

void CapturedSpdlog(benchmark::State& state)
{
    const fs::path path = BenchFile("bench_logger_spdlog_text.log");
    auto logger = SpdLogger("captured", path);
    // The message is the text itself, line end included, as the tool writes it.
    logger->set_formatter(std::make_unique<spdlog::pattern_formatter>("%v", spdlog::pattern_time_type::local, ""));
    const spdlog::string_view_t text(kCaptured8, sizeof kCaptured8 - 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.data());
        logger->log(spdlog::level::info, text);
    }
    logger->flush();
    spdlog::drop("captured");
    logger.reset();
    fs::remove(path);
}

void CapturedUnflushedDuvuro(benchmark::State& state)
{
    const fs::path path = BenchFile("bench_logger_duvuro_own_text.log");
    GuLogger* logger = OwnFileLogger(path);
    const GWCHAR* text = kCaptured16;
    for (auto _ : state) {
        benchmark::DoNotOptimize(text);
        logger->LogText(GuLogger::LevelInfo | GuLogger::LevelNoLineEnd, text);
    }
    EndOwnFile(logger);
    fs::remove(path);
}

void CapturedUnflushedSpdlog(benchmark::State& state)
{
    const fs::path path = BenchFile("bench_logger_spdlog_own_text.log");
    auto logger = SpdLogger("captured_unflushed", path, false);
    // The text's own LF, stored as CR LF as the logger's own file stores it.
    logger->set_formatter(std::make_unique<spdlog::pattern_formatter>("%v", spdlog::pattern_time_type::local, "\r\n"));
    const spdlog::string_view_t text(kCaptured8, sizeof kCaptured8 - 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.data());
        logger->log(spdlog::level::info, text);
    }
    logger->flush();
    spdlog::drop("captured_unflushed");
    logger.reset();
    fs::remove(path);
}

// ---- one run's report ----------------------------------------------------------

// What a run logs: the banner and client configuration, then the script's
// output as the runner hands it over (chunks of at most 4095 bytes, here
// 256 KiB in all, more than the shipped scripts write), then the closing
// lines.
constexpr size_t kReportScriptBytes = 256 * 1024;
constexpr size_t kReadChunk = 4095;

std::string ScriptOutput()
{
    std::string out;
    while (out.size() < kReportScriptBytes)
        out += kCaptured8;
    out.resize(kReportScriptBytes);
    return out;
}

std::u16string Widened(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

void ReportDuvuro(benchmark::State& state)
{
    const fs::path path = BenchFile("bench_logger_duvuro_report.log");
    const std::u16string script = Widened(ScriptOutput());
    {
        CLogOutput out;
        GuLogger* logger = ToolLogger(out, path);
        for (auto _ : state) {
            out.CreateLogFile(GuString(path.u16string().c_str()));
            logger->Log(GuLogger::LevelInfo, u"Vandrell quorvane Workstation Diagnostics Version %hs for %hs", "1.3.1",
                        "x64_n6");
            logger->Log(GuLogger::LevelInfo, u"Copyright (c) Vandrell. All rights reserved.");
            logger->Log(GuLogger::LevelInfo, u"\n");
            logger->Log(GuLogger::LevelInfo, u"==================== Client configuration ====================\n");
            logger->Log(GuLogger::LevelInfo, u"Computer name       : %s", u"workstation");
            logger->Log(GuLogger::LevelInfo, u"\n\n");
            logger->Log(GuLogger::LevelInfo, u"Collecting system information ...");
            for (size_t at = 0; at < script.size(); at += kReadChunk)
                logger->LogText(GuLogger::LevelInfo | GuLogger::LevelNoLineEnd,
                                GuString(script.substr(at, kReadChunk).c_str()));
            logger->Log(GuLogger::LevelInfo, u"\n");
            logger->Log(GuLogger::LevelInfo, u"Collected information are available in %s", u"\\home\\me\\quorvane.log");
        }
        logger->SetCallback(nullptr, nullptr, 1);
    }
    fs::remove(path);
}

void ReportSpdlog(benchmark::State& state)
{
    const fs::path path = BenchFile("bench_logger_spdlog_report.log");
    const std::string script = ScriptOutput();
    for (auto _ : state) {
        auto logger = SpdLogger("report", path);
        logger->set_formatter(std::make_unique<spdlog::pattern_formatter>("%v", spdlog::pattern_time_type::local, ""));
        logger->info("Vandrell quorvane Workstation Diagnostics Version {} for {}\n", "1.3.1", "x64_n6");
        logger->info("Copyright (c) Vandrell. All rights reserved.\n");
        logger->info("\n");
        logger->info("==================== Client configuration ====================\n");
        logger->info("Computer name       : {}\n", "workstation");
        logger->info("\n\n");
        logger->info("Collecting system information ...\n");
        for (size_t at = 0; at < script.size(); at += kReadChunk)
            logger->log(spdlog::level::info,
                        spdlog::string_view_t(script.data() + at, std::min(kReadChunk, script.size() - at)));
        logger->info("\n");
        logger->info("Collected information are available in {}\n", "\\home\\me\\quorvane.log");
        spdlog::drop("report");
    }
    fs::remove(path);
}

} // namespace

BENCHMARK(FormattedDuvuro)->Name("log_line/duvuro")->Iterations(kLines);
BENCHMARK(FormattedSpdlog)->Name("log_line/spdlog")->Iterations(kLines);
BENCHMARK(CapturedDuvuro)->Name("log_captured_text/duvuro")->Iterations(kLines);
BENCHMARK(CapturedSpdlog)->Name("log_captured_text/spdlog")->Iterations(kLines);
BENCHMARK(FormattedUnflushedDuvuro)->Name("log_line_unflushed/duvuro")->Iterations(kLines);
BENCHMARK(FormattedUnflushedSpdlog)->Name("log_line_unflushed/spdlog")->Iterations(kLines);
BENCHMARK(CapturedUnflushedDuvuro)->Name("log_captured_text_unflushed/duvuro")->Iterations(kLines);
BENCHMARK(CapturedUnflushedSpdlog)->Name("log_captured_text_unflushed/spdlog")->Iterations(kLines);
BENCHMARK(ReportDuvuro)->Name("report/duvuro")->Unit(benchmark::kMicrosecond);
BENCHMARK(ReportSpdlog)->Name("report/spdlog")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return duvurobench::RunWithRatios(argc, argv); }
