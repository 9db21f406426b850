// Feeds arbitrary text to the XML parser. Nothing may crash, trip a
// sanitizer or recurse without bound, and a text it takes must come back
// through the writer: written at widths 0 and 2 and read again, it gives the
// same tree, node by node. (The one form the writer cannot give back is an
// attribute name that begins with a quote or '>', which the parser takes as
// it stands and the end of a tag is then looked for differently, and an
// instruction whose target is '>' and so ends where it begins; such trees
// are parsed but not compared.) The first input byte
// chooses how the rest becomes UTF-16: a unit per byte (so the dictionary's
// tags go in as they are), or pairs of bytes as little-endian units (every
// unit, lone surrogates and zeros included).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "duvuro/guxmldocument.h"

#include "fuzz_support.h"

namespace {

// The whole of a model string from its characters: its header precedes
// them (the empty record's too), so zero units inside count.
std::u16string Counted(const GWCHAR* chars)
{
    const GuString::StringDataStr* h = reinterpret_cast<const GuString::StringDataStr*>(chars) - 1;
    return std::u16string(chars, size_t(h->length));
}

// Everything the writer must give back of one node, its children aside.
std::u16string Own(const GuXmlNode* n)
{
    std::u16string out =
        char16_t(u'0' + n->GetType()) + Counted(n->GetNodeName()) + u'\x1' + Counted(n->GetNodeValue());
    if (n->GetType() == GU_XMLNODE_COMMENT)
        out += u'\x1' + Counted(static_cast<const GuXmlComment*>(n)->GetComment());
    if (n->GetType() == GU_XMLNODE_DOCTYPE)
        out += u'\x1' + Counted(static_cast<const GuXmlDocType*>(n)->GetDocType());
    for (const GuXmlAttributeList::Node* a = n->GetAttributes().GetHead(); a; a = a->next)
        out += u'\x2' + Counted(a->data->name) + u'\x1' + Counted(a->data->value);
    return out;
}

// The tree in document order, with the depth of each node.
std::u16string Flat(const GuXmlDocument* doc, bool* writable)
{
    std::u16string out;
    const GuXmlNode* root = doc->GetDocumentNode();
    const GuXmlNode* n = root->GetFirstNode();
    unsigned depth = 1;
    while (n) {
        out += u'\x3' + std::u16string(1, char16_t(depth)) + Own(n);
        for (const GuXmlAttributeList::Node* a = n->GetAttributes().GetHead(); a; a = a->next) {
            const GWCHAR first = static_cast<const GWCHAR*>(a->data->name)[0];
            if (first == u'"' || first == u'\'' || first == u'>')
                *writable = false;
        }
        if (n->GetType() == GU_XMLNODE_PROCESSING_INSTRUCTION && n->GetNodeName()[0] == u'>')
            *writable = false;
        if (const GuXmlNode* c = n->GetFirstNode()) {
            n = c;
            ++depth;
            continue;
        }
        while (n && n != root && !n->GetNextSiblingNode()) {
            const GuXmlTreeItem* parent = n->GetItem()->GetParent();
            n = parent ? parent->GetNode() : nullptr;
            --depth;
        }
        n = n && n != root ? n->GetNextSiblingNode() : nullptr;
    }
    return out;
}

void RoundTrip(const GuXmlDocument* doc, const std::u16string& flat, bool noIndent)
{
    const GuString written = doc->ToString(noIndent);
    // A text of blanks alone gives a document without nodes, which writes
    // nothing; and no text parses to no document.
    if (written.IsEmpty()) {
        Check(flat.empty());
        return;
    }
    GuXmlError error;
    GuXmlDocument* back = GuXmlDocument::ParseXML(written, size_t(written.GetLength()), &error, nullptr);
    Check(back != nullptr);
    bool writable = true;
    Check(Flat(back, &writable) == flat);
    back->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::u16string text;
    if (data[0] & 1) {
        for (size_t i = 1; i + 1 < size; i += 2)
            text += char16_t(data[i] | (data[i + 1] << 8));
    } else {
        for (size_t i = 1; i < size; ++i)
            text += char16_t(data[i]);
    }
    if (text.empty())
        return 0;
    GuXmlError error;
    GuXmlDocument* doc = GuXmlDocument::ParseXML(text.c_str(), text.size(), &error, nullptr);
    if (!doc) {
        // A refusal is a syntax report, or no text at all.
        Check(error.GetErrorCode() == 15 || text[0] == 0);
        return 0;
    }
    bool writable = true;
    const std::u16string flat = Flat(doc, &writable);
    if (writable) {
        RoundTrip(doc, flat, true);
        RoundTrip(doc, flat, false);
    }
    // The searches walk whatever the tree is.
    doc->GetNode(u"a/b", u"x", u"1", true);
    doc->GetNodeByName(u"a", nullptr, u"x", u"1");
    doc->Release();
    return 0;
}
