// Path canonicalisation: GuPathCanonicalizeW followed by GuPathNormalizeW
// (dots resolved, separator runs collapsed) against
// std::filesystem::path::lexically_normal on the same paths in the system's
// own form. Groups are "<case>/duvuro" and "<case>/lexically_normal"; the
// program ends with the time ratios.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "duvuro/gupath.h"

namespace {

// One row of the table; its name goes into the benchmark names, and its paths are all handled in
// each timed pass.
struct Case {
    const char* name;
    std::vector<std::string> paths; // with '/', turned into '\' for the library
};

// Built on the first call and kept until the program ends, because the registered benchmarks hold
// pointers to these rows and read them only when they run.
const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"plain",
         {"/usr/local/share/app/config.xml", "/home/user/projects/duvuro/src/gupath.cpp", "/var/log/quorvane.log"}},
        {"dots",
         {"/a/b/../c/./d/../../e/f.txt", "/home/user/./x/../y/./z/../../w", "/srv/data/../../etc/./app/../app.conf"}},
        {"separators", {"/a//b///c////d.txt", "/x/./y//z/../w//", "/m///n/o//p/./q"}},
        {"long",
         {"/very/long/path/with/many/components/one/two/three/four/five/six/seven/eight/nine/ten/"
          "eleven/twelve/../thirteen/fourteen/./fifteen/file.name.with.dots.txt"}},
    };
    return cases;
}

// Widens byte by byte without decoding, so it is right only for ASCII paths, which is all the
// table holds.
std::u16string LibraryForm(const std::string& path)
{
    std::u16string out;
    for (char c : path)
        out += c == '/' ? u'\\' : char16_t(c);
    return out;
}

void Duvuro(benchmark::State& state, const Case* c)
{
    // Converted before the timed loop, so that only the two library calls are measured.
    std::vector<std::u16string> paths;
    for (const std::string& p : c->paths)
        paths.push_back(LibraryForm(p));
    GWCHAR out[GU_MAX_PATH + 2];
    for (auto _ : state) {
        for (const std::u16string& p : paths) {
            GuPathCanonicalizeW(out, p.c_str());
            // Works in place on what the call above left in out, so the two calls can't change
            // places.
            GuPathNormalizeW(out);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(paths.size()));
}

void LexicallyNormal(benchmark::State& state, const Case* c)
{
    for (auto _ : state) {
        for (const std::string& p : c->paths) {
            // The path object is built from the string inside the loop, so parsing it is part of
            // the measured time.
            std::filesystem::path normal = std::filesystem::path(p).lexically_normal();
            benchmark::DoNotOptimize(normal.native().data());
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(c->paths.size()));
}

void RegisterAll()
{
    // This has to be a reference: the address of a loop copy would dangle by the time the
    // benchmarks run.
    for (const Case& c : Cases()) {
        const std::string group = std::string("canonical_") + c.name;
        benchmark::RegisterBenchmark((group + "/duvuro").c_str(), Duvuro, &c);
        benchmark::RegisterBenchmark((group + "/lexically_normal").c_str(), LexicallyNormal, &c);
    }
}

} // namespace

int main(int argc, char** argv)
{
    RegisterAll();
    return duvurobench::RunWithRatios(argc, argv);
}
