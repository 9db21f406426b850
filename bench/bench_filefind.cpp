// Directory listing against std::filesystem::recursive_directory_iterator.
// Groups:
//   list_flat/*  the paths of a folder of 100,000 files (GuFileFind's
//                search and walk; the iterator's paths kept in a vector)
//   list_tree/*  the files of a tree of 10,000 folders, one file each
//                (GuFileFind::GetAllFiles, recursive)
// Both trees are made next to this program at start and removed at the end.
// DUVURO_BENCH_FILES=N sets the size of the flat folder (the tree is a tenth
// of it); without it, 100,000, or 10,000 when --benchmark_min_time is below
// 0.1 s (the short CI run).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench_ratio.h"
#include "duvuro/gufilefind.h"
#include "duvuro/os/guos.h"

namespace os = duvuro::os;

namespace {

std::u16string g_flat, g_tree; // library form, with the separator
std::string g_flatPath, g_treePath;
int g_files = 100000;

std::string SystemForm(const std::u16string& path)
{
    std::string out;
    for (char16_t c : path)
        out.push_back(c == u'\\' ? '/' : char(c));
    return out;
}

std::u16string Number(int n)
{
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

bool Touch(const std::u16string& path)
{
    const int fd = os::FdOpen(path.c_str(), os::OpenWrite | os::OpenCreate, os::FilePermission::Writable);
    return fd >= 0 && os::FdClose(fd);
}

bool Make()
{
    if (!os::FolderCreate(g_flat.c_str()) || !os::FolderCreate(g_tree.c_str()))
        return false;
    for (int i = 0; i < g_files; ++i)
        if (!Touch(g_flat + u"file" + Number(i) + u".txt"))
            return false;
    // 100 folders of 99 folders each (a tenth of that for a smaller run),
    // one file in each.
    const int top = g_files >= 100000 ? 100 : 10;
    const int below = g_files / 10 / top - 1;
    for (int i = 0; i < top; ++i) {
        const std::u16string a = g_tree + u"d" + Number(i) + u"\\";
        if (!os::FolderCreate(a.c_str()) || !Touch(a + u"f.txt"))
            return false;
        for (int k = 0; k < below; ++k) {
            const std::u16string b = a + u"e" + Number(k) + u"\\";
            if (!os::FolderCreate(b.c_str()) || !Touch(b + u"f.txt"))
                return false;
        }
    }
    return true;
}

void ListFlatDuvuro(benchmark::State& state)
{
    const std::u16string pattern = g_flat + u"*";
    size_t count = 0;
    for (auto _ : state) {
        GuFileFind find;
        GuString name;
        count = 0;
        for (bool more = find.FindFirstFileName(pattern.c_str(), name, false); more; more = find.FindNextFileName(name))
            ++count;
        benchmark::DoNotOptimize(count);
    }
    state.counters["paths"] = double(count);
}

void ListStd(benchmark::State& state, const std::string& root)
{
    size_t count = 0;
    for (auto _ : state) {
        std::vector<std::string> paths;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(root, error);
             it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_regular_file(error))
                paths.push_back(it->path().native());
        }
        count = paths.size();
        benchmark::DoNotOptimize(paths.data());
    }
    state.counters["paths"] = double(count);
}

void ListTreeDuvuro(benchmark::State& state)
{
    const std::u16string pattern = g_tree + u"*";
    size_t count = 0;
    for (auto _ : state) {
        GuObjectArrayTempl<GuString> files;
        count = size_t(GuFileFind::GetAllFiles(pattern.c_str(), true, files));
        benchmark::DoNotOptimize(count);
    }
    state.counters["paths"] = double(count);
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_min_time=", 21) == 0 && std::atof(argv[i] + 21) < 0.1)
            g_files = 10000;
    if (const char* n = std::getenv("DUVURO_BENCH_FILES"))
        g_files = std::max(1000, std::atoi(n));
    std::u16string exe;
    if (!os::ExecutablePath(&exe)) {
        std::fprintf(stderr, "bench_filefind: no executable path\n");
        return 1;
    }
    const std::u16string folder = exe.substr(0, exe.find_last_of(u"\\/") + 1);
    g_flat = folder + u"bench_filefind_flat\\";
    g_tree = folder + u"bench_filefind_tree\\";
    g_flatPath = SystemForm(g_flat);
    g_treePath = SystemForm(g_tree);
    std::error_code error;
    std::filesystem::remove_all(g_flatPath, error);
    std::filesystem::remove_all(g_treePath, error);
    std::printf("bench_filefind: %d files in %s, %d folders in %s\n", g_files, g_flatPath.c_str(), g_files / 10,
                g_treePath.c_str());
    int result = 1;
    if (!Make()) {
        std::fprintf(stderr, "bench_filefind: cannot make the trees\n");
    } else {
        benchmark::RegisterBenchmark("list_flat/duvuro", ListFlatDuvuro)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("list_flat/std_recursive", ListStd, g_flatPath)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("list_tree/duvuro", ListTreeDuvuro)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("list_tree/std_recursive", ListStd, g_treePath)->Unit(benchmark::kMillisecond);
        result = duvurobench::RunWithRatios(argc, argv);
    }
    std::filesystem::remove_all(g_flatPath, error);
    std::filesystem::remove_all(g_treePath, error);
    return result;
}
