// GuAsciiFile line reading and writing against std::getline on an
// std::ifstream, getline(3) and std::FILE/std::ofstream writing. Groups:
//   read_lines/*             buffered GuAsciiFile (lines in place) and peers
//   read_lines_unbuffered/*  GuAsciiFile reading through its stream
//   read_lines_descriptor/*  GuAsciiFile reading through a descriptor
//   write_lines/*            the same lines written back
// The text file is generated next to this program at start and removed at
// the end. Its size in MB: --file_mb=N or DUVURO_BENCH_FILE_MB=N; without
// either, 200 (the full run), or 4 when --benchmark_min_time is below 0.1 s
// (the short CI run: bench_files --benchmark_min_time=0.01).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "duvuro/guasciifile.h"
#include "duvuro/os/guos.h"

namespace os = duvuro::os;

namespace {

std::u16string g_input;  // library form
std::string g_inputPath; // the system's form, for the peers
std::u16string g_output;
std::string g_outputPath;
std::vector<std::string> g_lines;
int64_t g_bytes = 0;

std::string SystemForm(const std::u16string& path)
{
    std::string out;
    for (char16_t c : path)
        out.push_back(c == u'\\' ? '/' : char(c));
    return out;
}

// Lines of 0 to 120 printable characters, LF ends: 50,000 random lines
// written in a random order until the size is reached.
bool Generate(int64_t size)
{
    std::mt19937 random(20240611);
    for (int i = 0; i < 50000; ++i) {
        std::string line(random() % 121, ' ');
        for (char& c : line)
            c = char(' ' + random() % 95);
        g_lines.push_back(line);
    }
    std::FILE* f = os::StreamOpen(g_input.c_str(), "wb");
    if (!f)
        return false;
    int64_t written = 0;
    while (written < size) {
        const std::string& line = g_lines[random() % g_lines.size()];
        std::fwrite(line.data(), 1, line.size(), f);
        std::fputc('\n', f);
        written += int64_t(line.size()) + 1;
    }
    g_bytes = written;
    return std::fclose(f) == 0;
}

void ReadBuffered(benchmark::State& state)
{
    for (auto _ : state) {
        GuAsciiFile f(true, nullptr);
        if (f.OpenRead(g_input.c_str()) != 0) {
            state.SkipWithError("cannot open the input");
            return;
        }
        // Every reader counts lines and touches each line's first byte.
        const char* line;
        size_t n = 0;
        while (f.ReadLine(line))
            n += 1 + size_t(line[0] & 1);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * g_bytes);
}

void ReadUnbuffered(benchmark::State& state, bool large)
{
    static char buffer[65536];
    for (auto _ : state) {
        GuAsciiFile f;
        if (f.OpenRead(g_input.c_str(), large) != 0) {
            state.SkipWithError("cannot open the input");
            return;
        }
        size_t n = 0;
        int got;
        while ((got = f.ReadLine(buffer, int(sizeof buffer))) >= 0)
            n += 1 + size_t(buffer[0] & 1);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * g_bytes);
}

void ReadIfstream(benchmark::State& state)
{
    for (auto _ : state) {
        std::ifstream in(g_inputPath, std::ios::binary);
        std::string line;
        size_t n = 0;
        while (std::getline(in, line))
            n += 1 + size_t(line[0] & 1);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * g_bytes);
}

#ifndef _WIN32
void ReadGetline3(benchmark::State& state)
{
    for (auto _ : state) {
        std::FILE* f = std::fopen(g_inputPath.c_str(), "rb");
        char* line = nullptr;
        size_t room = 0;
        ssize_t got;
        size_t n = 0;
        while ((got = getline(&line, &room, f)) >= 0)
            n += 1 + size_t(line[0] & 1);
        std::free(line);
        std::fclose(f);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * g_bytes);
}
#endif

// The sample lines written round and round until the input's size; each
// iteration rewrites the file from its start.
template <typename Rewind, typename WriteOne>
void WriteLines(benchmark::State& state, Rewind rewind, WriteOne writeOne)
{
    for (auto _ : state) {
        rewind();
        int64_t written = 0;
        for (size_t i = 0; written < g_bytes; i = (i + 1) % g_lines.size())
            written += writeOne(g_lines[i]);
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(state.iterations() * g_bytes);
}

void WriteDuvuro(benchmark::State& state)
{
    GuAsciiFile f;
    if (f.OpenWrite(g_output.c_str(), false, true) != 0) {
        state.SkipWithError("cannot open the output");
        return;
    }
    f.SelectUnixFormat();
    WriteLines(
        state, [&] { f.SeekTo(0, true); }, [&](const std::string& line) { return int64_t(f.WriteLine(line.c_str())); });
}

void WriteOfstream(benchmark::State& state)
{
    std::ofstream out(g_outputPath, std::ios::binary);
    WriteLines(
        state, [&] { out.seekp(0); },
        [&](const std::string& line) {
            out << line << '\n';
            return int64_t(line.size() + 1);
        });
}

void WriteStdio(benchmark::State& state)
{
    std::FILE* f = std::fopen(g_outputPath.c_str(), "wb");
    if (!f) {
        state.SkipWithError("cannot open the output");
        return;
    }
    WriteLines(
        state, [&] { std::fseek(f, 0, SEEK_SET); },
        [&](const std::string& line) {
            std::fputs(line.c_str(), f);
            std::fputc('\n', f);
            return int64_t(line.size() + 1);
        });
    std::fclose(f);
}

// The size asked for on the command line or in the environment (the
// option is taken out of argv); else the full size, or the short one for a
// tiny minimum time.
int64_t SizeInMB(int& argc, char** argv)
{
    long long mb = -1;
    bool shortRun = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--file_mb=", 10) == 0) {
            mb = std::atoll(argv[i] + 10);
            continue;
        }
        if (std::strncmp(argv[i], "--benchmark_min_time=", 21) == 0)
            shortRun = std::atof(argv[i] + 21) < 0.1;
        argv[kept++] = argv[i];
    }
    argc = kept;
    if (mb < 0)
        if (const char* env = std::getenv("DUVURO_BENCH_FILE_MB"))
            mb = std::atoll(env);
    if (mb < 0)
        mb = shortRun ? 4 : 200;
    return int64_t(mb < 1 ? 1 : mb);
}

} // namespace

int main(int argc, char** argv)
{
    const int64_t mb = SizeInMB(argc, argv);
    std::u16string exe;
    if (!os::ExecutablePath(&exe)) {
        std::fprintf(stderr, "bench_files: no executable path\n");
        return 1;
    }
    const std::u16string folder = exe.substr(0, exe.find_last_of(u"\\/") + 1);
    g_input = folder + u"bench_files_input.txt";
    g_output = folder + u"bench_files_output.txt";
    g_inputPath = SystemForm(g_input);
    g_outputPath = SystemForm(g_output);
    std::printf("bench_files: %lld MB of lines in %s\n", (long long)mb, g_inputPath.c_str());
    if (!Generate(mb * 1000000)) {
        std::fprintf(stderr, "bench_files: cannot write %s\n", g_inputPath.c_str());
        return 1;
    }
    benchmark::RegisterBenchmark("read_lines/duvuro", ReadBuffered)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read_lines/ifstream", ReadIfstream)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read_lines_unbuffered/duvuro", ReadUnbuffered, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read_lines_descriptor/duvuro", ReadUnbuffered, true)->Unit(benchmark::kMillisecond);
#ifndef _WIN32
    benchmark::RegisterBenchmark("read_lines/getline3", ReadGetline3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read_lines_unbuffered/getline3", ReadGetline3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read_lines_descriptor/getline3", ReadGetline3)->Unit(benchmark::kMillisecond);
#endif
    benchmark::RegisterBenchmark("write_lines/duvuro", WriteDuvuro)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("write_lines/ofstream", WriteOfstream)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("write_lines/stdio", WriteStdio)->Unit(benchmark::kMillisecond);
    const int result = duvurobench::RunWithRatios(argc, argv);
    os::FileRemove(g_input.c_str());
    os::FileRemove(g_output.c_str());
    return result;
}
