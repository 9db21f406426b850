// Feeds arbitrary text to the simple XML tree's reader, its writer and the
// line form, and copies and prunes what was read. Nothing may crash or trip
// a sanitizer, and every text decodes back from its escapes (a CR
// excepted). The reader is tolerant, not strict: odd names (an equals sign
// inside quotes in an attribute's name) need not survive a second reading,
// so the trees themselves are not compared. The input is taken as UTF-8;
// its first byte picks the tab mode.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "duvuro/guxmltree.h"

#include "fuzz_support.h"

namespace {

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool tabs = data[0] & 1;
    // A length of 0 would read up to a terminator the input does not have.
    // The tree's texts are zero-terminated: the input ends at its first
    // zero character.
    const GuString decoded = size > 1 ? GuString::FromUtf8(data + 1, int(size - 1)) : GuString();
    const GuString text(static_cast<const GWCHAR*>(decoded));

    GuXMLTree first;
    first.ParseXML(text, nullptr);
    GuString once;
    first.DumpAsXML(once, false, tabs);
    GuXMLTree second;
    second.ParseXML(once, nullptr);
    GuString lines;
    first.GetStringFromTree(lines);
    GuXMLTree fromLines;
    fromLines.SetTreeFromString(lines);

    GuString plain(text);
    plain.Remove(u'\r');
    Check(GuXMLTree::DecodeString(GuXMLTree::EncodeString(text)) == plain);

    first.DeleteEmptyChildren();
    GuXMLTree copy(first);
    copy = second;
    return 0;
}
