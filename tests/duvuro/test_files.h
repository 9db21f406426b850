// Helpers of the file tests: bytes as hexadecimal text, texts that may be
// null, the sorted names in a folder, and names beyond ASCII.
#ifndef DUVURO_TESTS_TEST_FILES_H
#define DUVURO_TESTS_TEST_FILES_H

#include <algorithm>
#include <string>
#include <vector>

#include "duvuro/gutypes.h"
#include "duvuro/os/guos.h"

namespace filetest {

// "41 0D 0A": two digits a byte, one space between bytes.
inline std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The bytes of text in UTF-16 little-endian, without a mark.
inline std::string Utf16LE(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
        out += char(c & 0xFF);
        out += char(c >> 8);
    }
    return out;
}

// The file a child that exits writes: the parent's. A death test's child on
// Windows runs the test again from its start, with a temporary folder of
// its own, so the parent's path reaches it through the environment.
inline std::u16string ExitChildFile(const GWCHAR* variable, const std::u16string& mine)
{
    std::u16string inherited;
    if (duvuro::os::EnvGet(variable, &inherited) && !inherited.empty())
        return inherited;
    duvuro::os::EnvSet(variable, mine.c_str());
    return mine;
}

// The text, or the empty text for none.
inline std::u16string Str(const GWCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

// The names of a folder's entries, sorted; none when it cannot be listed.
inline std::vector<std::u16string> SortedNames(const std::u16string& folder)
{
    std::vector<duvuro::os::FolderEntry> entries;
    std::vector<std::u16string> names;
    duvuro::os::FolderList(folder.c_str(), &entries);
    for (const duvuro::os::FolderEntry& e : entries)
        names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
}

// File names beyond ASCII: a Latin-1 letter, CJK characters, a character
// outside the BMP (a surrogate pair in UTF-16), and all of them together
// with spaces.
struct ForeignName {
    const GWCHAR* name;
    bool in1252; // code page 1252 has every character of the name
};
inline constexpr ForeignName kForeignNames[] = {
    {u"caf\u00e9", true},
    {u"\u65e5\u672c", false},
    {u"\U0001F600", false},
    {u"d\u00e9j\u00e0 \u65e5\u672c \U0001F600 x", false},
};

} // namespace filetest

#endif
