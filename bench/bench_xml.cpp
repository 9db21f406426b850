// The XML document model against pugixml and tinyxml2 on two documents of
// 20 MB (UTF-8 files with their declaration):
//   small_elements  many small elements with a few attributes each
//   text_heavy      paragraphs of text with an attribute and escapes
// Groups:
//   load_<doc>/*    the file read, parsed into a tree, and the tree freed
//                   (duvuro: GuXmlDocument::LoadFile, which decodes the file
//                   into UTF-16 first; the peers keep UTF-8)
//   save_<doc>/*    the loaded tree written back to a file (duvuro: SaveFile,
//                   beside the target and moved over it)
//   deep/duvuro     a document nested N levels deep parsed, written and
//                   freed in memory: the complexity line shows it linear
// Throughput is the file's bytes per second. peak_MiB is the most memory
// (resident) that loading the document took, measured in a child process
// of its own (this program again, started with --peak_of=<doc>/<peer>). The
// size in MB: --file_mb=N, else 20. The files are made next to this program
// and removed at the end.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>
#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "bench_ratio.h"
#include "duvuro/guxmldocument.h"
#include "duvuro/os/guos.h"

namespace {

struct Input {
    std::string path;    // the system's form
    std::u16string wide; // the library's form
    std::string outPath;
    std::u16string outWide;
    int64_t bytes = 0;
};

std::map<std::string, Input> g_inputs;
std::map<std::string, double> g_peakMiB; // "<doc>/<implementation>"

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string SmallElements(size_t target)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<items>\n";
    char line[256];
    for (unsigned i = 0; text.size() < target; ++i) {
        std::snprintf(line, sizeof line,
                      "  <item id=\"%u\" name=\"name-%u\" kind=\"%c\" price=\"%u.%02u\"><tag k=\"v%u\"/></item>\n", i,
                      i * 7 % 100000, 'a' + int(i % 26), i % 1000, i % 100, i % 13);
        text += line;
    }
    return text + "</items>\n";
}

std::string TextHeavy(size_t target)
{
    static const char kWords[] = "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
                                 "incididunt ut labore et dolore magna aliqua &amp; \xC3\xA9t\xC3\xA9 &lt;enfin&gt; "
                                 "Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip "
                                 "ex ea commodo consequat. Duis aute irure dolor in reprehenderit in voluptate velit.";
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc>\n";
    for (unsigned i = 0; text.size() < target; ++i) {
        text += "  <p n=\"" + std::to_string(i) + "\">";
        text += kWords;
        text += kWords;
        text += "</p>\n";
    }
    return text + "</doc>\n";
}

// Resident memory of this process: the current amount and the peak since
// the last reset, in KiB.
long StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, std::strlen(field), field) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// The peak resident memory that loading takes above what the process held
// before, in MiB: measured in this process, which a parent started for it.
double PeakHere(const std::function<void()>& load)
{
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
    const long before = StatusKiB("VmRSS:");
    load();
    const long peak = StatusKiB("VmHWM:");
    return before < 0 || peak < 0 ? -1.0 : double(peak - before) / 1024.0;
}

// The same in a child: this program run with --peak_of=key; -1 when it
// cannot be measured.
double PeakInChild(const std::string& self, const std::string& key, const std::string& mb)
{
    const std::u16string line = u"\"" + Wide(self) + u"\" --file_mb=" + Wide(mb) + u" --peak_of=" + Wide(key);
    duvuro::os::ChildProcess* child = duvuro::os::ChildStart(line.c_str(), 0);
    if (!child)
        return -1;
    std::string out;
    char buffer[256];
    size_t n;
    while ((n = duvuro::os::ChildRead(child, buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    int code = -1;
    duvuro::os::ChildWait(child, &code);
    duvuro::os::ChildClose(child);
    return code == 0 && !out.empty() ? std::atof(out.c_str()) : -1.0;
}

void Report(benchmark::State& state, const Input& in, const std::string& key)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * in.bytes);
    auto it = g_peakMiB.find(key);
    if (it != g_peakMiB.end())
        state.counters["peak_MiB"] = it->second;
}

// ---- duvuro ----------------------------------------------------------------------------------

GuXmlDocument* LoadOurs(const Input& in)
{
    GuXmlError error;
    return GuXmlDocument::LoadFile(in.wide.c_str(), &error);
}

void LoadDuvuro(benchmark::State& state, const std::string& doc)
{
    const Input& in = g_inputs[doc];
    for (auto _ : state) {
        GuXmlDocument* d = LoadOurs(in);
        if (!d) {
            state.SkipWithError("the document did not load");
            break;
        }
        d->Release();
    }
    Report(state, in, doc + "/duvuro");
}

void SaveDuvuro(benchmark::State& state, const std::string& doc)
{
    const Input& in = g_inputs[doc];
    GuXmlDocument* d = LoadOurs(in);
    for (auto _ : state)
        if (!d || !d->SaveFile(in.outWide.c_str(), false)) {
            state.SkipWithError("the document was not saved");
            break;
        }
    if (d)
        d->Release();
    Report(state, in, "");
}

// ---- pugixml -------------------------------------------------------------------------------

void LoadPugixml(benchmark::State& state, const std::string& doc)
{
    const Input& in = g_inputs[doc];
    for (auto _ : state) {
        pugi::xml_document d;
        if (!d.load_file(in.path.c_str())) {
            state.SkipWithError("the document did not load");
            break;
        }
    }
    Report(state, in, doc + "/pugixml");
}

void SavePugixml(benchmark::State& state, const std::string& doc)
{
    const Input& in = g_inputs[doc];
    pugi::xml_document d;
    d.load_file(in.path.c_str());
    for (auto _ : state)
        if (!d.save_file(in.outPath.c_str())) {
            state.SkipWithError("the document was not saved");
            break;
        }
    Report(state, in, "");
}

// ---- tinyxml2 ------------------------------------------------------------------------------

void LoadTinyxml2(benchmark::State& state, const std::string& doc)
{
    const Input& in = g_inputs[doc];
    for (auto _ : state) {
        tinyxml2::XMLDocument d;
        if (d.LoadFile(in.path.c_str()) != tinyxml2::XML_SUCCESS) {
            state.SkipWithError("the document did not load");
            break;
        }
    }
    Report(state, in, doc + "/tinyxml2");
}

void SaveTinyxml2(benchmark::State& state, const std::string& doc)
{
    const Input& in = g_inputs[doc];
    tinyxml2::XMLDocument d;
    d.LoadFile(in.path.c_str());
    for (auto _ : state)
        if (d.SaveFile(in.outPath.c_str()) != tinyxml2::XML_SUCCESS) {
            state.SkipWithError("the document was not saved");
            break;
        }
    Report(state, in, "");
}

// ---- depth ----------------------------------------------------------------------------------

void DeepDuvuro(benchmark::State& state)
{
    const size_t depth = size_t(state.range(0));
    std::u16string text;
    for (size_t i = 0; i < depth; ++i)
        text += u"<e>";
    for (size_t i = 0; i < depth; ++i)
        text += u"</e>";
    for (auto _ : state) {
        GuXmlDocument* d = GuXmlDocument::ParseXML(text.c_str(), text.size(), nullptr, nullptr);
        if (!d) {
            state.SkipWithError("the document did not parse");
            break;
        }
        benchmark::DoNotOptimize(d->ToString(true).GetLength());
        d->Release();
    }
    state.SetComplexityN(int64_t(depth));
}

// --file_mb=N (default 20) and --peak_of=KEY, taken off the command line.
int64_t Options(int& argc, char** argv, std::string* peakOf)
{
    int64_t mb = 20;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--file_mb=", 10) == 0) {
            mb = std::atoll(argv[i] + 10);
            continue;
        }
        if (std::strncmp(argv[i], "--peak_of=", 10) == 0) {
            *peakOf = argv[i] + 10;
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    return mb > 0 ? mb : 20;
}

// Loads one document with one implementation: key is "<doc>/<peer>".
void LoadOnce(const std::string& key)
{
    const std::string doc = key.substr(0, key.find('/'));
    const std::string peer = key.substr(key.find('/') + 1);
    const Input& in = g_inputs[doc];
    if (peer == "duvuro") {
        if (GuXmlDocument* d = LoadOurs(in))
            d->Release();
    } else if (peer == "pugixml") {
        pugi::xml_document d;
        d.load_file(in.path.c_str());
    } else {
        tinyxml2::XMLDocument d;
        d.LoadFile(in.path.c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string peakOf;
    const int64_t mb = Options(argc, argv, &peakOf);
    const size_t bytes = size_t(mb) * 1000000;
    const std::string self = argv[0];
    const std::string folder = self.substr(0, self.rfind('/') + 1);
    const char* const names[] = {"small_elements", "text_heavy"};
    for (const char* name : names) {
        Input in;
        in.path = folder + "bench_xml_" + name + ".xml";
        in.outPath = folder + "bench_xml_" + name + "_out.xml";
        in.wide = Wide(in.path);
        in.outWide = Wide(in.outPath);
        g_inputs[name] = in;
    }
    if (!peakOf.empty()) {
        // A child measuring one load of the files its parent made.
        std::printf("%.1f\n", PeakHere([&] { LoadOnce(peakOf); }));
        return 0;
    }
    for (const char* name : names) {
        Input& in = g_inputs[name];
        const std::string text = std::string(name) == "small_elements" ? SmallElements(bytes) : TextHeavy(bytes);
        in.bytes = int64_t(text.size());
        std::ofstream(in.path, std::ios::binary) << text;
    }
    const char* const peers[] = {"duvuro", "pugixml", "tinyxml2"};
    for (const char* name : names)
        for (const char* peer : peers) {
            const std::string key = std::string(name) + "/" + peer;
            g_peakMiB[key] = PeakInChild(self, key, std::to_string(mb));
        }
    for (const char* name : names) {
        const std::string doc = name;
        benchmark::RegisterBenchmark(("load_" + doc + "/duvuro").c_str(), LoadDuvuro, doc)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("load_" + doc + "/pugixml").c_str(), LoadPugixml, doc)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("load_" + doc + "/tinyxml2").c_str(), LoadTinyxml2, doc)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("save_" + doc + "/duvuro").c_str(), SaveDuvuro, doc)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("save_" + doc + "/pugixml").c_str(), SavePugixml, doc)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("save_" + doc + "/tinyxml2").c_str(), SaveTinyxml2, doc)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("deep/duvuro", DeepDuvuro)
        ->RangeMultiplier(4)
        ->Range(3125, 200000)
        ->Complexity()
        ->Unit(benchmark::kMillisecond);
    const int result = duvurobench::RunWithRatios(argc, argv);
    for (const auto& in : g_inputs) {
        std::remove(in.second.path.c_str());
        std::remove(in.second.outPath.c_str());
    }
    return result;
}
