// Feeds arbitrary bytes to the ".lang" reader as a dictionary file. Nothing
// may crash or trip a sanitizer, and what loads must agree with itself:
//   - every entry is found again by its source text (an empty source is
//     never found), with its translation;
//   - a saved dictionary loads back to the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "duvuro/localization/gulocdictionary.h"
#include "duvuro/os/guos.h"

#include "fuzz_support.h"

namespace os = duvuro::os;

namespace {

using fuzz::WriteBytes;

std::u16string TempPath(const char16_t* suffix)
{
    static const std::u16string base = fuzz::UniqueTempBase(u"lang");
    return base + suffix;
}

typedef GuTMapIterator<GuString, GuString, GuLocTextHasherNoCase, GuCRTAllocator> EntryIterator;

// Every entry of a found again in b with the same translation.
void CheckHolds(const GuLocDictionary& a, const GuLocDictionary& b)
{
    for (EntryIterator it(const_cast<GuLocDictionary::EntryMap*>(&a.GetEntries())); it.GetCurrent(); it.MoveNext()) {
        GuString out;
        if (it.GetKey().IsEmpty()) {
            Check(!b.GetTranslation(it.GetKey(), out));
            continue;
        }
        Check(b.GetTranslation(it.GetKey(), out));
        Check(out == it.GetValue());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string in = TempPath(u".in.lang"), out = TempPath(u".out.lang");
    if (!WriteBytes(in, bytes))
        return 0;
    GuLocDictionary* d = GuLocDictionary::CreateDictionaryFromFile(in.c_str());
    if (d) {
        CheckHolds(*d, *d);
        Check(d->SaveFile(out.c_str(), false));
        GuLocDictionary* back = GuLocDictionary::CreateDictionaryFromFile(out.c_str());
        Check(back != nullptr);
        Check(back->GetEntries().GetCount() == d->GetEntries().GetCount());
        CheckHolds(*d, *back);
        back->Release();
        d->Release();
    }
    os::FileRemove(in.c_str());
    os::FileRemove(out.c_str());
    return 0;
}
