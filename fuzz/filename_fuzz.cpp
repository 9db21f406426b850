// Feeds arbitrary text to the file-name string's text operations: parts,
// folder lists, relative and absolute forms, compression, abbreviation and
// the file-name repair. Nothing may crash or trip a sanitizer; an
// abbreviation never passes its maximum unless it is the whole file name
// kept on request; a repaired name holds no forbidden character and is never
// empty, "." or ".."; a compressed path never grows.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "duvuro/gustringfilename.h"
#include "duvuro/guwstr.h"

namespace {

void CheckAt(bool condition, int line)
{
    if (!condition) {
        std::fprintf(stderr, "filename_fuzz: check at line %d failed\n", line);
        std::abort();
    }
}
#define Check(condition) CheckAt((condition), __LINE__)

// Bytes as UTF-16 units, a zero unit ending the text; a few bytes map to
// the characters paths are made of, so that separators and dots are common.
std::u16string Units(const uint8_t* data, size_t size)
{
    static const char16_t kCommon[] = u"\\/.:*?\"<>| a";
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) {
        char16_t c = char16_t(data[i] | (data[i + 1] << 8));
        if (c < 0x100 && c >= 0xF0)
            c = kCommon[(c - 0xF0) % (sizeof kCommon / sizeof kCommon[0] - 1)];
        if (!c)
            break;
        text.push_back(c);
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint64_t maximum = data[0];
    const bool flag = data[1] & 1;
    const std::u16string all = Units(data + 2, size - 2);
    const size_t cut = all.find(u'|') == std::u16string::npos ? all.size() : all.find(u'|');
    const std::u16string first = all.substr(0, cut);
    const std::u16string second = cut < all.size() ? all.substr(cut + 1) : std::u16string();
    const GuStringFileName path(first.c_str());
    const GuStringFileName other(second.c_str());

    GuString pieces[] = {path.GetDriveName(), path.GetDirectoryName(), path.GetPathName(),
                         path.GetFileName(),  path.GetExtension(),     path.GetFileNameWithoutExtension(flag)};
    (void)pieces;
    bool parent = false;
    path.IsRelativePath(&parent);

    const GuString shortened = path.GetAbbreviatePathName(maximum, flag);
    GuStringFileName normalized(path); // the abbreviation works on the normalised path
    normalized.Normalize();
    // The file name kept whole: everything after the last separator
    // (GetFileName builds a path and is empty for a name longer than a path
    // may be).
    const GuString& normal = normalized.GetString();
    int nameAt = normal.GetLength() >= 2 && normal.GetAt(1) == u':' ? 2 : 0;
    for (int i = nameAt; i < normal.GetLength(); ++i)
        if (normal.GetAt(i) == u'\\' || normal.GetAt(i) == u'/')
            nameAt = i + 1;
    const GuString wholeName = normal.Mid(nameAt);
    Check(uint64_t(shortened.GetLength()) <= maximum || (flag && shortened == wholeName));

    GuObjectArrayTempl<GuString> folders;
    bool unc = false;
    path.GetSubDirectories(folders, unc);
    GuStringFileName edited(path);
    edited.SetSubDirectories(folders, unc);
    edited.AppendSubDirectory(second.c_str());
    edited.PopSubDirectory();
    edited.ChangeFileName(second.c_str());
    edited.ChangeExtension(second.c_str());
    edited.MakePath(first.c_str(), data[1], second.c_str(), data[0]);
    edited.Normalize();

    GuStringFileName relative(path);
    relative.AbsolutePath2RelativePath(other);
    GuStringFileName absolute(path);
    absolute.RelativePath2AbsolutePath(other);
    path.GetAbsolutePath(other);
    path.GetRelativePath(other, flag);

    GuStringFileName compressed(path);
    compressed.CompressRelativePath();
    Check(GuWcsLen(compressed) <= GuWcsLen(path));

    GuString name(first.c_str());
    GuStringFileName::FixFileNameValidity(name, false);
    Check(first.empty() || GuStringFileName::CheckFileNameValidity(name) == nullptr);
    GuString letters(first.c_str());
    GuStringFileName::FixFileNameValidity(letters, true);
    for (int i = 0; i < letters.GetLength(); ++i) {
        const GWCHAR c = letters.GetAt(i);
        Check((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'));
    }
    return 0;
}
