// Real XML files that no one here wrote (the shared MIME database, an ISO
// code list, the keyboard rules) against pugixml's reading of them, node by
// node: names, attributes, text and comments. Then each is written back and
// read again, in memory and through a file: the same tree. pugixml serves
// as the reference inside this test only, where the package is installed;
// files this system lacks are skipped with a message.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "duvuro/detail/guxmltext.h"
#include "duvuro/guxmldocument.h"
#include "duvuro/os/os_test_support.h"
#include "duvuro/test_variables.h"
#include "duvuro/test_xml.h"

#ifdef DUVURO_TEST_PUGIXML
#include <pugixml.hpp>
#endif

using xmltest::Describe;
using xmltest::Doc;
using xmltest::U8;

namespace {

struct RealFile {
    const char* name;
    std::vector<const char*> candidates; // the first one present is used
};

const RealFile kRealFiles[] = {
    {"SharedMimeInfo", {"/usr/share/mime/packages/freedesktop.org.xml"}},
    {"IsoCodes",
     {"/usr/share/xml/iso-codes/iso_639-3.xml", "/usr/share/xml/iso-codes/iso_3166-1.xml",
      "/usr/share/xml/iso-codes/iso_639.xml"}},
    {"XkbRules", {"/usr/share/X11/xkb/rules/base.xml", "/usr/share/X11/xkb/rules/evdev.xml"}},
};

void PrintTo(const RealFile& f, std::ostream* os) { *os << f.name; }

std::string Present(const RealFile& f)
{
    for (const char* path : f.candidates)
        if (ostest::ReadFile(ostest::Widen(path)) != "<none>")
            return path;
    return std::string();
}

#ifdef DUVURO_TEST_PUGIXML

std::string Trimmed(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\n' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\n' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

// An attribute name as this model reads it: ':' ends a name, the rest up
// to '=' is passed over ("xml:lang" is "xml").
std::string ModelName(const std::string& name)
{
    size_t n = 1;
    while (n < name.size() && duvuro::detail::XmlIsNameChar(GWCHAR(name[n])))
        ++n;
    return name.substr(0, n);
}

bool SameNameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The reference's element as this model describes it: attributes under
// their model names (a repeated one keeps its place, takes the last
// value), the text after the last child that is not text, trimmed, and the
// children other than text and instructions.
std::string Expected(const pugi::xml_node& node, size_t* elements)
{
    switch (node.type()) {
    case pugi::node_comment:
        return std::string("<!--") + node.value() + "-->";
    case pugi::node_doctype:
        return std::string("<!DOCTYPE ") + node.value() + ">";
    default:
        break;
    }
    ++*elements;
    std::string out = node.name();
    std::vector<std::pair<std::string, std::string>> attributes;
    for (const pugi::xml_attribute& a : node.attributes()) {
        const std::string name = ModelName(a.name());
        bool merged = false;
        for (auto& held : attributes)
            if (SameNameNoCase(held.first, name)) {
                held.second = a.value();
                merged = true;
            }
        if (!merged)
            attributes.emplace_back(name, a.value());
    }
    if (!attributes.empty()) {
        out += "[";
        for (size_t i = 0; i < attributes.size(); ++i)
            out += attributes[i].first + "=" + attributes[i].second + (i + 1 < attributes.size() ? ";" : "");
        out += "]";
    }
    std::string text;
    std::vector<std::string> children;
    for (const pugi::xml_node& c : node.children()) {
        if (c.type() == pugi::node_pcdata) {
            text += c.value();
            continue;
        }
        text.clear();
        if (c.type() == pugi::node_pi)
            continue;
        children.push_back(Expected(c, elements));
    }
    text = Trimmed(text);
    if (!text.empty())
        out += "=\"" + text + "\"";
    if (!children.empty()) {
        out += "(";
        for (size_t i = 0; i < children.size(); ++i)
            out += children[i] + (i + 1 < children.size() ? " " : "");
        out += ")";
    }
    return out;
}

size_t Elements(const GuXmlNode* node)
{
    size_t n = node->GetType() == GU_XMLNODE_ELEMENT ? 1 : 0;
    for (const GuXmlNode* c = node->GetFirstNode(); c; c = c->GetNextSiblingNode())
        n += Elements(c);
    return n;
}

// Where two long descriptions first differ.
std::string Difference(const std::string& a, const std::string& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    const size_t from = i > 80 ? i - 80 : 0;
    return "at " + std::to_string(i) + ":\n  model: " + a.substr(from, 200) + "\n  reference: " + b.substr(from, 200);
}

#endif

class RealDocument : public testing::TestWithParam<RealFile> {};

TEST_P(RealDocument, SameTreeAsTheReferenceAndBackAgain)
{
    const std::string path = Present(GetParam());
    if (path.empty())
        GTEST_SKIP() << "none of the files of " << GetParam().name << " is on this system";
#ifndef DUVURO_TEST_PUGIXML
    GTEST_SKIP() << "pugixml (libpugixml-dev), the reference reader, is not in this build";
#else
    pugi::xml_document reference;
    const unsigned options =
        pugi::parse_escapes | pugi::parse_comments | pugi::parse_doctype | pugi::parse_pi | pugi::parse_declaration;
    ASSERT_TRUE(reference.load_file(path.c_str(), options, pugi::encoding_auto)) << path;

    vartest::ScopedManager variables;
    GuXmlError error;
    const std::u16string wide = ostest::Widen(path);
    Doc doc(GuXmlDocument::LoadFile(wide.c_str(), &error));
    ASSERT_TRUE(doc) << path << ": " << U8(error.GetReason()) << " line " << error.GetLinePos() << " column "
                     << error.GetColumnPos() << ": " << U8(error.GetSrcText());

    // The document element and what stands beside it.
    size_t elements = 0;
    std::string expected;
    for (const pugi::xml_node& c : reference.children()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_declaration || c.type() == pugi::node_pi)
            continue;
        expected += (expected.empty() ? "" : " ") + Expected(c, &elements);
    }
    std::string model;
    for (const GuXmlNode* c = doc->GetDocumentNode()->GetFirstNode(); c; c = c->GetNextSiblingNode()) {
        if (c->GetType() == GU_XMLNODE_PROCESSING_INSTRUCTION)
            continue;
        model += (model.empty() ? "" : " ") + Describe(c);
    }
    EXPECT_GT(elements, 100u) << path;
    EXPECT_EQ(Elements(doc->GetDocumentNode()), elements) << path;
    EXPECT_TRUE(model == expected) << path << " " << Difference(model, expected);
    // The declaration is the file's own.
    const pugi::xml_node declaration = reference.child("xml") ? reference.first_child() : pugi::xml_node();
    if (declaration.type() == pugi::node_declaration) {
        const GuXmlNode* ours = doc->GetFileVersion();
        ASSERT_NE(ours, nullptr);
        EXPECT_NE(U8(ours->GetNodeValue()).find(declaration.attribute("version").value()), std::string::npos);
    }

    // Written and read back, in memory and through a file.
    const std::string described = Describe(doc.get());
    const GuString text = doc->ToString(false);
    Doc again(GuXmlDocument::ParseXML(text, size_t(text.GetLength()), &error, nullptr));
    ASSERT_TRUE(again) << U8(error.GetReason());
    const std::string back = Describe(again.get());
    EXPECT_TRUE(back == described) << Difference(back, described);
    ostest::TempFolder dir;
    const std::u16string saved = dir / u"saved.xml";
    ASSERT_TRUE(doc->SaveFile(saved.c_str(), false));
    Doc reloaded(GuXmlDocument::LoadFile(saved.c_str(), &error));
    ASSERT_TRUE(reloaded) << U8(error.GetReason());
    const std::string fromFile = Describe(reloaded.get());
    EXPECT_TRUE(fromFile == described) << Difference(fromFile, described);
#endif
}

INSTANTIATE_TEST_SUITE_P(Files, RealDocument, testing::ValuesIn(kRealFiles),
                         [](const testing::TestParamInfo<RealFile>& info) { return std::string(info.param.name); });

} // namespace
