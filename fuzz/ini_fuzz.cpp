// Feeds arbitrary bytes to the INI reader as a file. Nothing may crash or
// trip a sanitizer, and what loads must agree with itself:
//   - a file that was only read is left byte for byte as it was;
//   - what is saved loads back to the same sections and keys (the dump of
//     the saved file equals the dump of the loaded one);
//   - every stored key is found again by its own name, with its value.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "duvuro/guinifile.h"
#include "duvuro/os/guos.h"

#include "fuzz_support.h"

namespace os = duvuro::os;

namespace {

using fuzz::ReadBytes;
using fuzz::WriteBytes;

std::u16string TempPath(const char16_t* suffix)
{
    static const std::u16string base = fuzz::UniqueTempBase(u"ini");
    return base + suffix;
}

std::u16string Dump(GuIniFile& ini)
{
    GuString text;
    ini.DumpStr(text, true);
    return std::u16string(static_cast<const GWCHAR*>(text), size_t(text.GetLength()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string in = TempPath(u".in.ini"), out = TempPath(u".out.ini");
    if (!WriteBytes(in, bytes))
        return 0;
    std::u16string loaded;
    {
        GuIniFile ini(in.c_str());
        loaded = Dump(ini);
        for (auto* s = ini.GetSections().GetFirst(); s; s = ini.GetSections().GetNext(s))
            for (auto* k = s->GetValue()->GetFirst(); k; k = s->GetValue()->GetNext(k)) {
                const GWCHAR* value = ini.ReadString(s->GetKey(), k->GetKey(), u"<missing>");
                Check(value && GuIniString(value) == k->GetValue());
            }
        Check(!ini.IsModified());
        if (ini.GetNbSections() > 0)
            Check(ini.DumpFile(out.c_str(), false));
    }
    Check(ReadBytes(in) == bytes);
    if (!loaded.empty()) {
        GuIniFile back(out.c_str());
        Check(Dump(back) == loaded);
    }
    os::FileRemove(in.c_str());
    os::FileRemove(out.c_str());
    return 0;
}
