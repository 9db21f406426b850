// Helpers of the file tests: bytes as hexadecimal text, texts that may be
// null, and the sorted names in a folder.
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

} // namespace filetest

#endif
