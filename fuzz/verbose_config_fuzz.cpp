// Feeds arbitrary bytes to the verbose configuration reader. Nothing may
// crash or trip a sanitizer, and a file that reads must survive a round
// trip: written back and read into a fresh manager, it gives the same
// settings and the same modules in the same states. (A line the writer had
// to cut to its buffer is left out of that comparison: the tree's lines are
// composed in 4096 bytes.)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "duvuro/gumemfile.h"
#include "duvuro/verbose/guverboseconfig.h"
#include "duvuro/verbose/guverbosemanager.h"

#include "fuzz_support.h"

namespace {

std::u16string Text(const GWCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

std::u16string Folded(std::u16string s)
{
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return s;
}

// The module states by dotted path, folded (paths compare without case).
std::map<std::u16string, bool> States(GuVerboseManager& manager)
{
    std::map<std::u16string, bool> out;
    const GuVerboseManager::ModuleArray& modules = manager.GetModules();
    for (const GuVerboseManager::GuVerboseModuleStr* record : modules) {
        std::u16string path = Text(record->name);
        for (int parent = record->parent, steps = 0; parent != GU_VERBOSE_MODULE_NONE && steps < 100000; ++steps) {
            bool found = false;
            for (const GuVerboseManager::GuVerboseModuleStr* p : modules)
                if (p->id == parent) {
                    path = Text(p->name) + u"." + path;
                    parent = p->parent;
                    found = true;
                    break;
                }
            Check(found);
        }
        out[Folded(path)] = manager.IsOutputMessageEnabled(record->id);
    }
    return out;
}

void CheckSameSettings(const GuVerboseManager& a, const GuVerboseManager& b)
{
    Check(Text(a.GetOutputPathName()) == Text(b.GetOutputPathName()));
    // A format that is the default but for case is written as the default.
    Check(Folded(Text(a.GetFileNameFormat())) == Folded(Text(b.GetFileNameFormat())));
    Check(a.GetFileAccess() == b.GetFileAccess());
    Check(a.GetPrintOptions() == b.GetPrintOptions());
    Check(a.IsTimePrefixEnabled() == b.IsTimePrefixEnabled());
    Check(a.IsLocationPrefixEnabled() == b.IsLocationPrefixEnabled());
    Check(a.GetVerbosityLevel() == b.GetVerbosityLevel());
}

bool HasCutLine(GuMemFile& file)
{
    const char* p = reinterpret_cast<const char*>(file.GetBuffer());
    const char* end = p + file.GetFileSize();
    size_t run = 0;
    for (; p < end; ++p) {
        run = (*p == '\n') ? 0 : run + 1;
        if (run >= 4095)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> bytes(data, data + size);
    GuMemFile input(false, 1024);
    if (!input.LoadFromBuffer(bytes.data(), bytes.size(), false))
        return 0;
    GuVerboseManager first;
    if (!GuVerboseReadConfiguration(&input, &first))
        return 0;

    GuVerboseFiler written;
    Check(written.Create(false, 1024));
    Check(GuVerboseWriteConfiguration(&written, &first));
    if (HasCutLine(written))
        return 0;
    GuVerboseManager second;
    Check(GuVerboseReadConfiguration(&written, &second));
    CheckSameSettings(first, second);
    Check(States(first) == States(second));
    return 0;
}
