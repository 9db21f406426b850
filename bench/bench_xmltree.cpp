// The simple XML tree against tinyxml2 on a 10 MB file (UTF-8, with its
// declaration) of records nested three levels, with attributes and text:
//   read/*     the file read and parsed into a tree, the tree freed
//              (duvuro: GuXMLTree::LoadFromFile, through the memory file,
//              which decodes into UTF-16; tinyxml2 keeps UTF-8)
//   write/*    the loaded tree written to a file (duvuro: SaveToFile,
//              beside the target and moved over it)
//   scale/duvuro   the same document of N records parsed and written in
//              memory: the complexity line shows whether both stay linear
//              (no subtree's text built apart and copied into its parent's)
// Throughput is the file's bytes per second. The size in MB: --file_mb=N,
// else 10. The files are made next to this program and removed at the end.
#include <benchmark/benchmark.h>

#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench_ratio.h"
#include "duvuro/guxmltree.h"

namespace {

struct Input {
    std::string path;
    std::u16string wide;
    std::string outPath;
    std::u16string outWide;
    int64_t bytes = 0;
};
Input g_input;

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void AppendRecords(std::string& text, size_t target, size_t records)
{
    char line[512];
    for (unsigned i = 0; (target ? text.size() < target : i < records); ++i) {
        std::snprintf(line, sizeof line,
                      "  <group id=\"%u\">\n"
                      "    <item id=\"%u\" name=\"name-%u\" kind=\"%c\">\n"
                      "      <pos>%u.5 %u.25</pos>\n"
                      "      <note lang=\"en\">record %u of the set, text &amp; more</note>\n"
                      "      <flag on=\"yes\"/>\n"
                      "    </item>\n"
                      "  </group>\n",
                      i % 97, i, i * 7 % 100000, 'a' + int(i % 26), i % 1000, i % 333, i);
        text += line;
    }
}

std::string Document(size_t target, size_t records)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<records>\n";
    AppendRecords(text, target, records);
    return text + "</records>\n";
}

void ReadDuvuro(benchmark::State& state)
{
    for (auto _ : state) {
        GuXMLTree tree;
        if (tree.LoadFromFile(g_input.wide.c_str(), nullptr)) {
            state.SkipWithError("the file did not load");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_input.bytes);
}

void WriteDuvuro(benchmark::State& state)
{
    GuXMLTree tree;
    tree.LoadFromFile(g_input.wide.c_str(), nullptr);
    for (auto _ : state)
        if (tree.SaveToFile(g_input.outWide.c_str(), false)) {
            state.SkipWithError("the file was not saved");
            break;
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_input.bytes);
}

void ReadTinyxml2(benchmark::State& state)
{
    for (auto _ : state) {
        tinyxml2::XMLDocument d;
        if (d.LoadFile(g_input.path.c_str()) != tinyxml2::XML_SUCCESS) {
            state.SkipWithError("the file did not load");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_input.bytes);
}

void WriteTinyxml2(benchmark::State& state)
{
    tinyxml2::XMLDocument d;
    d.LoadFile(g_input.path.c_str());
    for (auto _ : state)
        if (d.SaveFile(g_input.outPath.c_str()) != tinyxml2::XML_SUCCESS) {
            state.SkipWithError("the file was not saved");
            break;
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_input.bytes);
}

void ScaleDuvuro(benchmark::State& state)
{
    const GuString text(Document(0, size_t(state.range(0))).c_str());
    for (auto _ : state) {
        GuXMLTree tree;
        tree.ParseXML(text, nullptr);
        GuString out;
        tree.DumpAsXML(out, false, false);
        benchmark::DoNotOptimize(out.GetLength());
    }
    state.SetComplexityN(state.range(0));
}

int64_t Options(int& argc, char** argv)
{
    int64_t mb = 0;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--file_mb=", 10) == 0)
            mb = std::atoll(argv[i] + 10);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return mb > 0 ? mb : 10;
}

} // namespace

int main(int argc, char** argv)
{
    const int64_t mb = Options(argc, argv);
    const std::string self = argv[0];
    const std::string folder = self.substr(0, self.rfind('/') + 1);
    g_input.path = folder + "bench_xmltree.xml";
    g_input.outPath = folder + "bench_xmltree_out.xml";
    g_input.wide = Wide(g_input.path);
    g_input.outWide = Wide(g_input.outPath);
    const std::string text = Document(size_t(mb) * 1000000, 0);
    g_input.bytes = int64_t(text.size());
    std::ofstream(g_input.path, std::ios::binary) << text;

    benchmark::RegisterBenchmark("read/duvuro", ReadDuvuro)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read/tinyxml2", ReadTinyxml2)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("write/duvuro", WriteDuvuro)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("write/tinyxml2", WriteTinyxml2)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("scale/duvuro", ScaleDuvuro)
        ->RangeMultiplier(4)
        ->Range(1000, 64000)
        ->Complexity()
        ->Unit(benchmark::kMillisecond);
    const int result = duvurobench::RunWithRatios(argc, argv);
    std::remove(g_input.path.c_str());
    std::remove(g_input.outPath.c_str());
    return result;
}
