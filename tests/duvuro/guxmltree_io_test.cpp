// The simple XML tree's text: escapes that round-trip, the writer's golden
// forms, the tolerant reader, files, the line form, and a real document
// against the XML document model.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "duvuro/guerrobj.h"
#include "duvuro/guxmldocument.h"
#include "duvuro/guxmltree.h"
#include "duvuro/os/os_test_support.h"
#include "duvuro/test_files.h"
#include "duvuro/test_variables.h"
#include "duvuro/test_xmltree.h"

using treetest::Shape;
using xmltest::U8;

namespace {

TEST(XmlTreeText, EscapesRoundTrip)
{
    struct Row {
        const GWCHAR* text;
        const char* encoded;
        const char* back; // what reads back (a CR is dropped)
    };
    const Row rows[] = {
        {u"a\nb", "a\\nb", "a\nb"},
        {u"a\tb", "a\\tb", "a\tb"},
        {u"1<2>0", "1&lt;2&gt;0", "1<2>0"},
        {u"a\r\nb", "a\\nb", "a\nb"},
        {u"C:\\new\\temp", "C:&#92;new&#92;temp", "C:\\new\\temp"}, // not LF and TAB
        {u"\\n", "&#92;n", "\\n"},
        {u"say \"hi\"", "say &quot;hi&quot;", "say \"hi\""},
        {u"R&D &lt;", "R&amp;D &amp;lt;", "R&D &lt;"},
        {u"plain", "plain", "plain"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const GuString encoded = GuXMLTree::EncodeString(GuString(rows[i].text));
        EXPECT_EQ(U8(encoded), rows[i].encoded) << "row " << i;
        EXPECT_EQ(U8(GuXMLTree::DecodeString(encoded)), rows[i].back) << "row " << i;

        // Through the writer and the reader, as a value and as an attribute.
        GuXMLTree tree;
        GuXMLTree* e = tree.AddChild(u"e", rows[i].text, false);
        e->SetAttribute(u"a", rows[i].text);
        tree.AddChild(u"after", u"x", false);
        GuString xml;
        tree.DumpAsXML(xml, false, false);
        GuXMLTree read;
        read.ParseXML(xml, nullptr);
        GuString value, attribute;
        ASSERT_TRUE(read.GetValue(value, u"e")) << "row " << i << "\n" << U8(xml);
        ASSERT_TRUE(read.GetChild(u"e", false)->GetAttribute(u"a", attribute)) << "row " << i;
        EXPECT_EQ(U8(value), rows[i].back) << "row " << i << "\n" << U8(xml);
        EXPECT_EQ(U8(attribute), rows[i].back) << "row " << i << "\n" << U8(xml);
        EXPECT_NE(read.GetChild(u"after", false), nullptr) << "row " << i << "\n" << U8(xml);
    }
    // What files written before the entities hold reads as it did.
    EXPECT_EQ(U8(GuXMLTree::DecodeString(GuString(u"a & b \\x C:\\data &#x41;"))), "a & b \\x C:\\data &#x41;");
}

TEST(XmlTreeText, GoldenForms)
{
    GuXMLTree root(u"root", nullptr);
    GuXMLTree* three = root.AddChild(u"item", false);
    three->SetAttribute(u"id", u"1");
    three->SetAttribute(u"name", u"x");
    three->SetAttribute(u"longer", u"y<");
    GuXMLTree* two = root.AddChild(u"pair", false);
    two->SetAttribute(u"a", u"1");
    two->SetAttribute(u"b", u"2");
    GuXMLTree* both = root.AddChild(u"both", u"text", false);
    both->AddChild(u"leaf", u"v", false);
    root.AddChildComment(u"note", false);

    GuString tabs;
    root.DumpAsXML(tabs, false, true);
    EXPECT_EQ(U8(tabs), "<?xml version=\"1.0\"?>\n"
                        "<root>\n"
                        "\t<item\n"
                        "\t\tid     = \"1\"\n"
                        "\t\tname   = \"x\"\n"
                        "\t\tlonger = \"y&lt;\"\n"
                        "\t\t/>\n"
                        "\t<pair a=\"1\" b=\"2\" />\n"
                        "\t<both>\n"
                        "\t\t<leaf>v</leaf>\n"
                        "    text\n"
                        "\t</both>\n"
                        "\t<!-- note -->\n"
                        "</root>\n");

    GuString spaces;
    root.DumpAsXML(spaces, true, false);
    // Spaces: two a level below the node writing starts on, whose children
    // stand at the margin; a value after children four more.
    EXPECT_EQ(U8(spaces), "<root>\n"
                          "<item id=\"1\" name=\"x\" longer=\"y&lt;\"></item>\n"
                          "<pair a=\"1\" b=\"2\"></pair>\n"
                          "<both>\n"
                          "  <leaf>v</leaf>\n"
                          "    text\n"
                          "</both>\n"
                          "<!-- note -->\n"
                          "</root>\n");

    // Both forms read back to the same tree.
    for (const GuString* text : {&tabs, &spaces}) {
        GuXMLTree read;
        read.ParseXML(*text, nullptr);
        EXPECT_EQ(Shape(&read), "(root(item[id=1],pair[a=1,b=2],both=\"text\"(leaf=\"v\"),!note))");
    }

    // A node with an empty name writes its children only.
    GuXMLTree unnamed;
    unnamed.AddChild(u"a", u"1", false);
    GuString text;
    unnamed.DumpNodeAsXML(text, -1, false);
    EXPECT_EQ(U8(text), "<a>1</a>\n");
}

TEST(XmlTreeText, TolerantReader)
{
    struct Row {
        const char* xml;
        const char* shape;
    };
    const Row rows[] = {
        // A closing tag with no open element stores nothing and stops nothing.
        {"</stray>text<a>1</a>", "(a=\"1\")"},
        // Names are not compared.
        {"<a><b>x</c></d><e/>", "(a(b=\"x\"),e)"},
        // Grouped under the parent.
        {"<r><a/><b/><a/></r>", "(r(a,a,b))"},
        // Attributes: quotes kept whole, "name = value" as separate words.
        {"<e a=\"1 2\" b = \"x>y\" c/>", "(e[a=1 2,b=x>y])"},
        // A lone quote in text hides no tag.
        {"<m>12\" vinyl</m><n>after</n>", "(m=\"12\" vinyl\",n=\"after\")"},
        // Comments, DOCTYPE with an internal subset, the declaration.
        {"<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x \"y\">]><!-- c --><r/>", "(#r [<!ENTITY x \"y\">],!c,r)"},
        // Line ends between tags and inside text vanish.
        {"<a>\r\n  one\r\n  two\r\n</a>", "(a=\"one  two\")"},
        // Text that does not stand before a closing tag is dropped.
        {"<a>lost<b/>kept</a>", "(a=\"kept\"(b))"},
        // Comments end at "-->": without blanks, around a tag, or with a
        // "!" before the end; processing instructions are dropped.
        {"<!--x--><a/>", "(!x,a)"},
        {"<m><!-- <b/> --></m>", "(m(!<b/>))"},
        {"<m><!--\n  two\n  lines\n--><n/></m>", "(m(! two  lines,n))"},
        {"<!-- easy !--><?pi x?><a/>", "(!easy !,a)"},
        {"<!-- never closed <a/>", ""},
        {"<>", ""},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GuXMLTree tree;
        tree.ParseXML(GuString(rows[i].xml), nullptr);
        EXPECT_EQ(Shape(&tree), rows[i].shape) << "row " << i << ": " << rows[i].xml;
    }

    // The root path picks what is moved under this node; existing children stay.
    GuXMLTree tree;
    tree.AddChild(u"old", false);
    tree.ParseXML(GuString(u"<doc><body><p>1</p><q/></body></doc>"), u"doc/body");
    EXPECT_EQ(Shape(&tree), "(old,p=\"1\",q)");
    tree.ParseXML(GuString(u"<doc/>"), u"missing");
    EXPECT_EQ(Shape(&tree), "(old,p=\"1\",q)");
}

TEST(XmlTreeText, Files)
{
    vartest::ScopedManager variables;
    ostest::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    const std::u16string path = folder / u"tree.xml";

    GuXMLTree tree(u"config", nullptr);
    tree.GetChild(u"paths/path[@k=C:\\new\\temp]", true)->SetValue(u"\"quoted\" & <b>");
    ASSERT_EQ(tree.SaveToFile(path.c_str(), true), nullptr);
    // Saving again replaces the file whole.
    ASSERT_EQ(tree.SaveToFile(path.c_str(), false), nullptr);
    EXPECT_EQ(filetest::SortedNames(folder.Path()), std::vector<std::u16string>{u"tree.xml"});

    GuXMLTree read;
    ASSERT_EQ(read.LoadFromFile(path.c_str(), nullptr), nullptr);
    EXPECT_EQ(Shape(&read), "(config(paths(path[k=C:\\new\\temp]=\"\"quoted\" & <b>\")))");
    GuString k;
    EXPECT_TRUE(read.GetChild(u"config/paths/path", false)->GetAttribute(u"k", k));
    EXPECT_EQ(U8(k), "C:\\new\\temp");

    // A file that is not there: error 9 with the path.
    const std::u16string missing = folder / u"none.xml";
    GuErrObj* error = read.LoadFromFile(missing.c_str(), nullptr);
    ASSERT_NE(error, nullptr);
    int code = 0;
    EXPECT_TRUE(error->GetErrorCode(code));
    EXPECT_EQ(code, GU_ERR_OPEN_FAILED);
    EXPECT_EQ(U8(error->GetErrorMessage()), U8(missing.c_str()));

    // A folder that is not there cannot take the file.
    const std::u16string nowhere = folder / u"no\\such\\tree.xml";
    EXPECT_NE(tree.SaveToFile(nowhere.c_str(), false), nullptr);
}

TEST(XmlTreeText, LineForm)
{
    GuXMLTree root;
    GuXMLTree* a = root.GetChild(u"a/b", true)->GetParent();
    a->SetAttribute(u"x", u"1");
    root.GetChild(u"a/b", false)->SetAttribute(u"y", u"2");
    root.GetChild(u"a/b", false)->SetAttribute(u"z", u"with space");
    root.GetChild(u"a/c", true)->GetChild(u"deep", true)->SetAttribute(u"w", u"");
    GuXMLTree* slash = root.AddChild(u"s/t", false);
    slash->AddChild(u"u", false)->SetAttribute(u"v", u"3");

    GuString lines;
    root.GetStringFromTree(lines);
    EXPECT_EQ(U8(lines), "a x=\"1\"\r\n"
                         "a/b y=\"2\" z=\"with space\"\r\n"
                         "a/c/deep w=\"\"\r\n"
                         "s_t/u v=\"3\"");

    GuXMLTree back;
    back.SetTreeFromString(lines);
    EXPECT_EQ(Shape(&back), "(a(b,c(deep)),s_t(u))");
    GuString z;
    EXPECT_TRUE(back.GetChild(u"a/b", false)->GetAttribute(u"z", z));
    EXPECT_EQ(U8(z), "with space");
    GuString w(u"set");
    EXPECT_TRUE(back.GetChild(u"a/c/deep", false)->GetAttribute(u"w", w));
    EXPECT_EQ(U8(w), "");

    back.SetTreeFromString(GuString(u"\r\n   \r\nq k=\"1\"\r\n"));
    EXPECT_EQ(Shape(&back), "(q[k=1])");
}

size_t CountElements(const GuXmlNode* node, std::vector<std::string>& names)
{
    size_t n = 0;
    if (node->GetType() == GU_XMLNODE_ELEMENT) {
        names.push_back(U8(node->GetNodeName()));
        n = 1;
    }
    for (const GuXmlNode* c = node->GetFirstNode(); c; c = c->GetNextSiblingNode())
        n += CountElements(c, names);
    return n;
}

size_t CountElements(GuXMLTree* node, std::vector<std::string>& names)
{
    size_t n = 0;
    if (node->GetNodeType() == GuXMLTree::TypeElement && node->GetParent()) {
        names.push_back(U8(node->GetName()));
        n = 1;
    }
    GuArrayTempl<GuXMLTree*> children = node->GetChildren();
    for (GuXMLTree* c : children)
        n += CountElements(c, names);
    return n;
}

// The shared MIME database read into a simple tree holds the elements the
// XML document model finds: as many, and of the same names (the simple
// tree groups siblings by name, so the order may differ).
TEST(XmlTreeText, RealDocumentMatchesTheDocumentModel)
{
    const char* path = "/usr/share/mime/packages/freedesktop.org.xml";
    const std::u16string wide = ostest::Widen(path);
    if (ostest::ReadFile(wide) == "<none>")
        GTEST_SKIP() << path << " is not on this system";
    vartest::ScopedManager variables;
    GuXmlError error;
    xmltest::Doc doc(GuXmlDocument::LoadFile(wide.c_str(), &error));
    ASSERT_TRUE(doc) << path;
    std::vector<std::string> expected;
    const size_t count = CountElements(doc->GetDocumentNode(), expected);
    ASSERT_GT(count, 100u);

    GuXMLTree tree;
    ASSERT_EQ(tree.LoadFromFile(wide.c_str(), nullptr), nullptr);
    std::vector<std::string> names;
    EXPECT_EQ(CountElements(&tree, names), count);
    std::map<std::string, int> difference;
    for (const std::string& n : names)
        ++difference[n];
    for (const std::string& n : expected)
        --difference[n];
    std::string report;
    for (const auto& d : difference)
        if (d.second)
            report += " " + d.first + ":" + std::to_string(d.second);
    EXPECT_EQ(report, "");
}

} // namespace
