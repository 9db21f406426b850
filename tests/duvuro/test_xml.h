// Helpers of the XML tests: a one-line description of a tree that does not
// go through the library's writer (so a writer fault cannot hide a parser
// fault), texts in UTF-8 for messages, and a document released at the end
// of a scope.
#ifndef DUVURO_TESTS_TEST_XML_H
#define DUVURO_TESTS_TEST_XML_H

#include <string>

#include "duvuro/guxmldocument.h"
#include "duvuro/guxmlnode.h"

namespace xmltest {

// UTF-8 of UTF-16 text (lone surrogates as U+FFFD), for messages and
// comparisons with byte strings.
inline std::string U8(const std::u16string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}
inline std::string U8(const GWCHAR* s) { return s ? U8(std::u16string(s)) : std::string("<null>"); }

// One node and its subtree on one line:
//   element      name[attr=value;...]="value"(child child ...)
//   comment      <!--text-->
//   instruction  <?target data?>
//   DOCTYPE      <!DOCTYPE text>
// with the brackets, the value and the parentheses only when there is
// something in them.
inline std::string Describe(const GuXmlNode* node)
{
    std::string out;
    switch (node->GetType()) {
    case GU_XMLNODE_COMMENT:
        return "<!--" + U8(static_cast<const GuXmlComment*>(node)->GetComment()) + "-->";
    case GU_XMLNODE_DOCTYPE:
        return "<!DOCTYPE " + U8(static_cast<const GuXmlDocType*>(node)->GetDocType()) + ">";
    case GU_XMLNODE_PROCESSING_INSTRUCTION:
        return "<?" + U8(node->GetNodeName()) + " " + U8(node->GetNodeValue()) + "?>";
    default:
        break;
    }
    out = U8(node->GetNodeName());
    if (const GuXmlAttributeList::Node* a = node->GetAttributes().GetHead()) {
        out += "[";
        for (; a; a = a->next)
            out += U8(a->data->name) + "=" + U8(a->data->value) + (a->next ? ";" : "");
        out += "]";
    }
    if (*node->GetNodeValue())
        out += "=\"" + U8(node->GetNodeValue()) + "\"";
    if (const GuXmlNode* c = node->GetFirstNode()) {
        out += "(";
        for (; c; c = c->GetNextSiblingNode())
            out += Describe(c) + (c->GetNextSiblingNode() ? " " : "");
        out += ")";
    }
    return out;
}

// The document node's children, space-separated.
inline std::string Describe(const GuXmlDocument* doc)
{
    std::string out;
    const GuXmlNode* root = doc ? doc->GetDocumentNode() : nullptr;
    for (const GuXmlNode* c = root ? root->GetFirstNode() : nullptr; c; c = c->GetNextSiblingNode())
        out += (out.empty() ? "" : " ") + Describe(c);
    return out;
}

// Releases a document at the end of a scope.
class Doc {
public:
    explicit Doc(GuXmlDocument* doc = nullptr) : doc_(doc) {}
    ~Doc()
    {
        if (doc_)
            doc_->Release();
    }
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;
    void Reset(GuXmlDocument* doc)
    {
        if (doc_)
            doc_->Release();
        doc_ = doc;
    }
    GuXmlDocument* get() const { return doc_; }
    GuXmlDocument* operator->() const { return doc_; }
    explicit operator bool() const { return doc_ != nullptr; }

private:
    GuXmlDocument* doc_;
};

} // namespace xmltest

#endif
