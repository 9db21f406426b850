// INI files against inih, and dictionary lookups. "ini_load_10000" loads a
// 10,000-key file (100 sections of 100 keys) and reads every key back:
// GuIniFile against inih's parser with its handler storing the pairs in a
// std::map (inih keeps nothing itself). "translate_20000" makes 10^6
// lookups in a 20,000-entry dictionary, for the lookups' O(1) average
// (the table is rehashed to the dictionary's size); its peer is a
// std::unordered_map of the same case-blind keys and hash. The program ends with the
// time ratios.
#include <benchmark/benchmark.h>

#include <ini.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_ratio.h"
#include "duvuro/gumap.h"
#include "duvuro/guinifile.h"
#include "duvuro/localization/gulocdictionary.h"
#include "duvuro/os/guos.h"

namespace {

// Times two things against a standard or third-party peer: loading a generated INI file with all
// its keys read back, and looking up texts in a large dictionary. Both INI benchmarks read the one
// file that IniPath writes, and both dictionary benchmarks use the list from LookupTexts, so the
// two sides of a group work on the same data. File, names, dictionary and lookup texts are
// prepared before the timed loops. Each loop adds up a total from what it found and hands it to
// DoNotOptimize, so the lookups cannot be dropped.
const int kSections = 100;
const int kKeysPerSection = 100;
const int kEntries = 20000;
const int kLookups = 1000000;

std::string Name(const char* prefix, int i) { return prefix + std::to_string(i); }

// Turns each char into one UTF-16 unit, which is right for ASCII text only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The file, written once, in the system's temporary folder.
const std::string& IniPath()
{
    // A static local runs its initialiser on the first call only, so the second INI benchmark
    // finds the file already written.
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() / "duvuro-bench-ini-10000.ini").string();
        // Binary mode keeps the line ends as the \r\n written below on every platform.
        std::FILE* f = std::fopen(p.c_str(), "wb");
        for (int s = 0; s < kSections; ++s) {
            std::fprintf(f, "[%s]\r\n", Name("Section", s).c_str());
            for (int k = 0; k < kKeysPerSection; ++k)
                std::fprintf(f, "%s = value of key %d in section %d\r\n", Name("key", k).c_str(), k, s);
            std::fprintf(f, "\r\n");
        }
        std::fclose(f);
        return p;
    }();
    return path;
}

void IniLoad_Duvuro(benchmark::State& state)
{
    const std::u16string path = Wide(IniPath());
    std::vector<std::u16string> sections, keys;
    // These names differ in case from the file's "Section0" and "key0", so the values are found
    // only by a lookup that ignores case.
    for (int s = 0; s < kSections; ++s)
        sections.push_back(Wide(Name("section", s)));
    for (int k = 0; k < kKeysPerSection; ++k)
        keys.push_back(Wide(Name("KEY", k)));
    for (auto _ : state) {
        // Built anew in every round and read within it, so the load is timed whether the work is
        // done here or at the first read.
        GuIniFile ini(path.c_str());
        size_t total = 0;
        // Visits all 100 x 100 = 10,000 keys, section by section in file order.
        for (const std::u16string& s : sections)
            for (const std::u16string& k : keys)
                total += ini.ReadString(s.c_str(), k.c_str(), u"")[0];
        benchmark::DoNotOptimize(total);
    }
}

typedef std::map<std::string, std::map<std::string, std::string>> IniPairs;

// inih calls this once for each pair, with the pointer given to ini_parse as user. The texts are
// copied into the map because inih's pointers are good only during the call. A key that came twice
// would keep its last value.
int Store(void* user, const char* section, const char* name, const char* value)
{
    (*static_cast<IniPairs*>(user))[section][name] = value;
    // In inih a handler returns nonzero for success; 0 would be reported as an error on that line.
    return 1;
}

void IniLoad_Inih(benchmark::State& state)
{
    const std::string& path = IniPath();
    std::vector<std::string> sections, keys;
    // Spelled exactly as in the file, since std::map compares with case and the result of find is
    // used directly below.
    for (int s = 0; s < kSections; ++s)
        sections.push_back(Name("Section", s));
    for (int k = 0; k < kKeysPerSection; ++k)
        keys.push_back(Name("key", k));
    for (auto _ : state) {
        IniPairs pairs;
        ini_parse(path.c_str(), Store, &pairs);
        size_t total = 0;
        // Each value begins with 'v', code 118, so a full read gives 10,000 x 118 = 1,180,000.
        for (const std::string& s : sections) {
            const auto& section = pairs[s];
            for (const std::string& k : keys)
                total += size_t(section.find(k)->second[0]);
        }
        benchmark::DoNotOptimize(total);
    }
}

BENCHMARK(IniLoad_Duvuro)->Name("ini_load_10000/duvuro")->Unit(benchmark::kMillisecond);
BENCHMARK(IniLoad_Inih)->Name("ini_load_10000/inih")->Unit(benchmark::kMillisecond);

std::vector<std::u16string> LookupTexts()
{
    // The fixed seed gives both benchmarks the same sequence in every run.
    std::mt19937 random(7);
    std::vector<std::u16string> texts;
    // The remainder keeps each number below kEntries, so every text is an entry of the dictionary
    // and the lookups measure hits only.
    for (int i = 0; i < 4096; ++i)
        texts.push_back(Wide("Source text number " + std::to_string(random() % kEntries)));
    return texts;
}

void Translate_Duvuro(benchmark::State& state)
{
    GuLocDictionary* d = GuLocDictionary::CreateDictionary(u"Bench");
    for (int i = 0; i < kEntries; ++i)
        d->SetTranslation(Wide("Source text number " + std::to_string(i)).c_str(),
                          Wide("Texte source " + std::to_string(i)).c_str());
    const std::vector<std::u16string> texts = LookupTexts();
    GWCHAR buffer[256];
    for (auto _ : state) {
        size_t total = 0;
        // The mask wraps the index round the 4096 texts, a power of two: i = 4096 uses text 0
        // again. A round passes over the list about 244 times.
        for (int i = 0; i < kLookups; ++i)
            total += size_t(d->TranslateString(texts[size_t(i) & 4095].c_str(), buffer, 256) == 0);
        benchmark::DoNotOptimize(total);
    }
    d->Release();
}

// The dictionary's own hash (FNV-1a over ASCII-folded units) and
// case-blind equality.
struct NoCaseHash {
    // Keys that NoCaseEqual takes as equal must hash alike, or find would look in the wrong
    // bucket; that is why each unit is folded before it is mixed in. A whole 16-bit unit goes into
    // each step, not one byte.
    size_t operator()(const std::u16string& s) const
    {
        uint64_t h = 14695981039346656037ull;
        for (char16_t c : s) {
            h ^= uint64_t(GuWToLower(c));
            h *= 1099511628211ull;
        }
        return size_t(h);
    }
};
struct NoCaseEqual {
    bool operator()(const std::u16string& a, const std::u16string& b) const
    {
        return duvuro::detail::MapTextCompareNoCase(a.c_str(), b.c_str()) == 0;
    }
};

void Translate_Std(benchmark::State& state)
{
    std::unordered_map<std::u16string, std::u16string, NoCaseHash, NoCaseEqual> map;
    for (int i = 0; i < kEntries; ++i)
        map[Wide("Source text number " + std::to_string(i))] = Wide("Texte source " + std::to_string(i));
    const std::vector<std::u16string> texts = LookupTexts();
    GWCHAR buffer[256];
    for (auto _ : state) {
        size_t total = 0;
        for (int i = 0; i < kLookups; ++i) {
            auto it = map.find(texts[size_t(i) & 4095]);
            if (it != map.end()) {
                // Copies the translation out, since the dictionary's call also fills a buffer. The
                // limit of 255 leaves the last of the 256 places for the terminator.
                const size_t n = std::min(it->second.size(), size_t(255));
                std::copy(it->second.data(), it->second.data() + n, buffer);
                buffer[n] = 0;
                ++total;
            }
        }
        benchmark::DoNotOptimize(total);
    }
}

// One round is a million lookups, so a time of 20 ms means 20 ns for each.
BENCHMARK(Translate_Duvuro)->Name("translate_20000/duvuro")->Unit(benchmark::kMillisecond);
BENCHMARK(Translate_Std)->Name("translate_20000/unordered_map")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return duvurobench::RunWithRatios(argc, argv); }
