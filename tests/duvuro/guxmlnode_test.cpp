// XML nodes: the writer's output at widths 2 and 0, attribute values and
// their escapes, attributes, navigation, the path search, and the life of a
// node (its self reference, the release at a count of 2, borrowed results,
// nodes that outlive their parent or their document).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "duvuro/gutextstream.h"
#include "duvuro/guxmldocument.h"
#include "duvuro/guxmlnode.h"
#include "duvuro/test_xml.h"

using xmltest::Describe;
using xmltest::Doc;
using xmltest::U8;

namespace {

// A document with every kind of node and every escape the writer makes.
GuXmlDocument* GoldenDocument()
{
    GuXmlDocument* doc = GuXmlDocument::CreateDocument(u"config", GuXmlDocument::XmlEncodingUTF8);
    GuXmlNode* root = doc->GetDocumentNode();
    GuXmlNode* config = doc->GetDocumentElement();
    doc->CreateDocType(u"config SYSTEM \"config.dtd\"", root, config);
    doc->CreateComment(u" settings ", root, config);
    config->SetAttribute(u"name", u"say \"hi\"\nC:\\dir & <more>");
    GuXmlNode* item = doc->CreateElement(u"item", u"a < b & c", config, nullptr);
    item->SetAttribute(u"id", u"1");
    item->SetAttribute(u"tab", u"\t");
    doc->CreateElement(u"empty", nullptr, config, nullptr);
    doc->CreateComment(u"inner", config, nullptr);
    GuXmlNode* group = doc->CreateElement(u"group", u"v", config, nullptr);
    doc->CreateElement(u"leaf", nullptr, group, nullptr);
    doc->CreateElement(u"padded", u" both ends ", config, nullptr);
    config->SetNodeValue(u"tail");
    return doc;
}

// The expected text, its lines joined with CR LF.
std::u16string Lines(const std::vector<std::u16string>& lines)
{
    std::u16string out;
    for (const std::u16string& line : lines)
        out += line + u"\r\n";
    return out;
}

} // namespace

TEST(GuXmlWriter, GoldenOutputAtWidthsTwoAndZero)
{
    Doc doc(GoldenDocument());
    const std::u16string two = Lines({
        u"<?xml version='1.0' encoding='UTF-8'?>",
        u"<!DOCTYPE config SYSTEM \"config.dtd\">",
        u"<!-- settings -->",
        u"<config name=\"say &quot;hi&quot;&#10;C:\\dir &amp; &lt;more&gt;\">",
        u"  <item id=\"1\" tab=\"&#9;\">a &lt; b &amp; c</item>",
        u"  <empty/>",
        u"  <!--inner-->",
        u"  <group>",
        u"    <leaf/>",
        u"v  </group>",
        u"  <padded>&#32;both ends&#32;</padded>",
        u"tail</config>",
    });
    EXPECT_EQ(U8(doc->ToString(false)), U8(two));
    const std::u16string zero = Lines({
        u"<?xml version='1.0' encoding='UTF-8'?>",
        u"<!DOCTYPE config SYSTEM \"config.dtd\">",
        u"<!-- settings -->",
        u"<config name=\"say &quot;hi&quot;&#10;C:\\dir &amp; &lt;more&gt;\">",
        u"<item id=\"1\" tab=\"&#9;\">a &lt; b &amp; c</item>",
        u"<empty/>",
        u"<!--inner-->",
        u"<group>",
        u"<leaf/>",
        u"v</group>",
        u"<padded>&#32;both ends&#32;</padded>",
        u"tail</config>",
    });
    EXPECT_EQ(U8(doc->ToString(true)), U8(zero));

    // What was written reads back as the same tree, and writes the same.
    GuXmlError error;
    Doc back(GuXmlDocument::ParseXML(two.c_str(), two.size(), &error, nullptr));
    ASSERT_TRUE(back) << U8(error.GetReason());
    EXPECT_EQ(Describe(back.get()), Describe(doc.get()));
    EXPECT_EQ(U8(back->ToString(false)), U8(two));
}

TEST(GuXmlWriter, NodeForms)
{
    Doc doc(GuXmlDocument::CreateDocument(u"a", GuXmlDocument::XmlEncodingNone));
    GuXmlNode* a = doc->GetDocumentElement();

    // A fresh instruction writes its one line: "<?%s " of "xml", the data.
    GuXmlNode* pi = static_cast<GuXmlNode*>(GuXmlProcessingInstruction::CreateDynObject());
    ASSERT_NE(pi, nullptr);
    EXPECT_EQ(U8(pi->ToString(true, false)), "<?xml version='1.0'?>\r\n");
    delete pi;

    struct Row {
        const char* name;
        const GWCHAR* value;
        const GWCHAR* attribute; // null: none
        const char* expected;    // ToString(self, noIndent) of <n>
    };
    const Row rows[] = {
        {"bare", nullptr, nullptr, "<n/>\r\n"},
        {"quote in attribute", nullptr, u"a\"b", "<n v=\"a&quot;b\"/>\r\n"},
        {"line feed in attribute", nullptr, u"a\nb\rc", "<n v=\"a&#10;b&#13;c\"/>\r\n"},
        {"backslashes stay", nullptr, u"C:\\temp\\new", "<n v=\"C:\\temp\\new\"/>\r\n"},
        {"value on one line", u"x", nullptr, "<n>x</n>\r\n"},
        {"less-than in value", u"1<2", nullptr, "<n>1&lt;2</n>\r\n"},
        {"inner blanks stay", u"a \t\nb", nullptr, "<n>a \t\nb</n>\r\n"},
        {"blank value", u"\t ", nullptr, "<n>&#9;&#32;</n>\r\n"},
        {"beyond the BMP", u"\U0001F600", u"\u00e9", "<n v=\"\u00e9\">\U0001F600</n>\r\n"},
    };
    for (const Row& r : rows) {
        GuXmlNode* n = doc->CreateElement(u"n", r.value, a, nullptr);
        if (r.attribute)
            n->SetAttribute(u"v", r.attribute);
        EXPECT_EQ(U8(n->ToString(true, false)), r.expected) << "row " << r.name;
        n->Detach();
    }

    // The slot-4 form: no attributes, no children.
    GuXmlNode* n = doc->CreateElement(u"n", u"v", a, nullptr);
    n->SetAttribute(u"x", u"1");
    doc->CreateElement(u"c", nullptr, n, nullptr);
    EXPECT_EQ(U8(n->ToString()), "<n>v</n>");
    EXPECT_EQ(U8(a->ToString()), "<a/>");

    // Width 0 writes no indentation at any level; a level of -1 stays.
    GuStringStream flat(0, u' ');
    flat.ChangeLevel(3);
    a->Dump(true, true, flat);
    EXPECT_EQ(U8(flat.GetOutput()), "<a>\r\n<n x=\"1\">\r\n<c/>\r\nv</n>\r\n</a>\r\n");
    GuStringStream off(2, u' ');
    off.ChangeLevel(-1);
    a->Dump(true, true, off);
    EXPECT_EQ(off.GetLevel(), -1);
    EXPECT_EQ(U8(off.GetOutput()), "<a>\r\n<n x=\"1\">\r\n<c/>\r\nv</n>\r\n</a>\r\n");
    GuStringStream deep(2, u' ');
    a->Dump(true, true, deep);
    EXPECT_EQ(deep.GetLevel(), 0);
    EXPECT_EQ(U8(deep.GetOutput()), "<a>\r\n  <n x=\"1\">\r\n    <c/>\r\nv  </n>\r\n</a>\r\n");
}

TEST(GuXmlWriter, EncodeAttributeValue)
{
    struct Row {
        const GWCHAR* text;
        int length;
        const char* expected;
        bool itself; // the text came back, no buffer used
    };
    const Row rows[] = {
        {u"plain", -1, "plain", true},
        {u"C:\\temp\\new", -1, "C:\\temp\\new", true},
        {u"", -1, "", true},
        {u"a\tb\nc\rd", -1, "a&#9;b&#10;c&#13;d", false},
        {u"\"&<>", -1, "&quot;&amp;&lt;&gt;", false},
        {u"it's", -1, "it's", true},
        {u"ab&cd", 2, "ab", true},
        {u"ab&cd", 3, "ab&amp;", false},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& r = rows[i];
        GuString buffer(u"stale");
        const GWCHAR* out = GuXmlEncodeAttributeValue(buffer, r.text, r.length);
        const size_t n =
            r.itself ? (r.length < 0 ? std::u16string(r.text).size() : size_t(r.length)) : size_t(buffer.GetLength());
        EXPECT_EQ(U8(std::u16string(out, n)), r.expected) << "row " << i;
        EXPECT_EQ(out == r.text, r.itself) << "row " << i;
        EXPECT_EQ(buffer.IsEmpty(), r.itself) << "row " << i;
    }
    GuString buffer;
    EXPECT_EQ(GuXmlEncodeAttributeValue(buffer, nullptr, -1), nullptr);
}

TEST(GuXmlNode, Attributes)
{
    Doc doc(GuXmlDocument::CreateDocument(u"a", GuXmlDocument::XmlEncodingNone));
    GuXmlNode* a = doc->GetDocumentElement();
    EXPECT_FALSE(a->SetAttribute(nullptr, u"v"));
    EXPECT_FALSE(a->SetAttribute(u"", u"v"));
    EXPECT_EQ(a->GetAttribute(nullptr), nullptr);
    EXPECT_EQ(a->GetAttribute(u""), nullptr);
    EXPECT_FALSE(a->RemoveAttribute(u""));

    // replace false makes two of one name; the first is found, case ignored.
    EXPECT_TRUE(a->SetAttribute(u"x", u"1", false));
    EXPECT_TRUE(a->SetAttribute(u"x", u"2", false));
    EXPECT_EQ(Describe(a), "a[x=1;x=2]");
    EXPECT_EQ(U8(a->GetAttribute(u"X")), "1");
    // replace changes the first in its place, keeping its name.
    EXPECT_TRUE(a->SetAttribute(u"y", nullptr));
    EXPECT_TRUE(a->SetAttribute(u"X", u"3"));
    EXPECT_EQ(Describe(a), "a[x=3;x=2;y=]");
    EXPECT_TRUE(a->RemoveAttribute(u"X"));
    EXPECT_EQ(Describe(a), "a[x=2;y=]");
    EXPECT_FALSE(a->RemoveAttribute(u"z"));

    a->SetNodeName(nullptr);
    a->SetNodeName(u"");
    a->SetNodeValue(u"v");
    EXPECT_EQ(Describe(a), "a[x=2;y=]=\"v\"");
    a->SetNodeName(u"b");
    a->SetNodeValue(nullptr);
    EXPECT_EQ(Describe(a), "b[x=2;y=]");
}

TEST(GuXmlNode, Navigation)
{
    GuXmlError error;
    const GWCHAR text[] = u"<r><a/><!--c1--><b/><?p d?><c/><!--c2--></r>";
    Doc doc(GuXmlDocument::ParseXML(text, 0, &error, nullptr));
    ASSERT_TRUE(doc);
    GuXmlNode* r = doc->GetDocumentElement();
    EXPECT_EQ(Describe(doc.get()), "<?p d?> r(a <!--c1--> b c <!--c2-->)");
    EXPECT_EQ(r->GetChildCount(), 5u);
    // The last element child, before the comment that ends the list.
    EXPECT_EQ(Describe(r->GetLastNode(GU_XMLNODE_ELEMENT)), "c");
    EXPECT_EQ(Describe(r->GetLastNode()), "<!--c2-->");
    GuXmlNode* b = r->GetFirstNode(GU_XMLNODE_ELEMENT)->GetNextSiblingNode(GU_XMLNODE_ELEMENT);
    EXPECT_EQ(Describe(b), "b");
    EXPECT_EQ(Describe(b->GetPrevSiblingNode()), "<!--c1-->");
    EXPECT_EQ(Describe(b->GetPrevSiblingNode(GU_XMLNODE_ELEMENT)), "a");
    EXPECT_EQ(b->GetNextSiblingNode(GU_XMLNODE_DOCTYPE), nullptr);
    EXPECT_EQ(b->GetParentNode(), r);
    // The document element's parent is the document node: none.
    EXPECT_EQ(r->GetParentNode(), nullptr);
    EXPECT_EQ(b->GetFirstNode(), nullptr);
    // Borrowed results: no reference taken.
    EXPECT_EQ(b->GetReferenceCounter(), 2u);
}

TEST(GuXmlNode, PathSearch)
{
    GuXmlError error;
    const GWCHAR text[] = u"<r>"
                          u"<s n='one'><v n='a'/><v n='b'/></s>"
                          u"<s n='two'><v n='c'/></s>"
                          u"<deep><s n='three'><v n='d'/></s></deep>"
                          u"</r>";
    Doc doc(GuXmlDocument::ParseXML(text, 0, &error, nullptr));
    ASSERT_TRUE(doc);
    GuXmlNode* r = doc->GetDocumentElement();
    struct Row {
        const GWCHAR* path;
        const GWCHAR* attrName;
        const GWCHAR* attrValue;
        bool recursive;
        const char* first; // GetNode, "" for none
        const char* all;   // GetNodes, names of the matches' "n"
    };
    const Row rows[] = {
        {u"s", nullptr, nullptr, false, "one", "one two"},
        {u"S", u"N", u"TWO", false, "two", "two"},
        {u"s/v", nullptr, nullptr, false, "a", "a b c"},
        {u"/s//v/", u"n", u"c", false, "c", "c"},
        {u"s/v", u"n", nullptr, false, "", ""},
        {u"s/v", u"missing", u"x", false, "", ""},
        {u"v", nullptr, nullptr, false, "", ""},
        // The path may begin deeper only when the search is recursive.
        {u"s/v", u"n", u"d", false, "", ""},
        {u"s/v", u"n", u"d", true, "d", "d"},
        {u"v", nullptr, nullptr, true, "a", "a b c d"},
        {u"s", nullptr, nullptr, true, "one", "one two three"},
        {u"deep/s/v", nullptr, nullptr, true, "d", "d"},
        {u"", nullptr, nullptr, true, "", ""},
        {u"///", nullptr, nullptr, true, "", ""},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& row = rows[i];
        GuXmlNode* first = r->GetNode(row.path, row.attrName, row.attrValue, row.recursive);
        EXPECT_EQ(first ? U8(first->GetAttribute(u"n")) : "", row.first) << "row " << i;
        GuXmlNodeList list;
        list.AddTail(r); // emptied by a search, kept by a path without words
        const size_t count = r->GetNodes(list, row.path, row.attrName, row.attrValue, row.recursive);
        std::string all;
        for (GuXmlNodeList::Node* n = list.GetHead(); n; n = n->next)
            all += (all.empty() ? "" : " ") + (n->data == r ? std::string("<kept>") : U8(n->data->GetAttribute(u"n")));
        if (*row.path && std::u16string(row.path) != u"///") {
            EXPECT_EQ(all, row.all) << "row " << i;
            EXPECT_EQ(count, size_t(list.GetCount())) << "row " << i;
        } else {
            EXPECT_EQ(all, "<kept>") << "row " << i;
            EXPECT_EQ(count, 0u) << "row " << i;
        }
    }
    EXPECT_EQ(r->GetNode(nullptr), nullptr);
    // The document's search starts below its document element.
    EXPECT_EQ(U8(doc->GetNode(u"s", u"n", u"two", false)->GetAttribute(u"n")), "two");
}

// ---- life of a node ---------------------------------------------------------------------------

TEST(GuXmlNodeLifetime, SelfReferenceAndTheReleaseAtTwo)
{
    Doc doc(GuXmlDocument::CreateDocument(u"a", GuXmlDocument::XmlEncodingNone));
    GuXmlNode* a = doc->GetDocumentElement();
    // Linked: the self reference and the link.
    GuXmlNode* b = doc->CreateElement(u"b", nullptr, a, nullptr);
    EXPECT_EQ(b->GetReferenceCounter(), 2u);
    EXPECT_EQ(b->GetItem()->GetNode(), b);
    // Unlinked without a reference of the caller's: gone (ASan sees any use).
    b->Detach();
    EXPECT_FALSE(a->HasChildren());

    // Made without a parent: one Release destroys it.
    GuXmlNode* loose = doc->CreateElement(u"loose", u"v", nullptr, nullptr);
    EXPECT_EQ(loose->GetReferenceCounter(), 2u);
    EXPECT_EQ(loose->Release(), 0u);

    // A reference of the caller's keeps a node through its unlinking.
    GuXmlNode* kept = doc->CreateElement(u"kept", nullptr, a, nullptr);
    doc->CreateElement(u"child", nullptr, kept, nullptr);
    EXPECT_EQ(kept->AddRef(), 3u);
    kept->Detach();
    EXPECT_EQ(kept->GetReferenceCounter(), 2u);
    EXPECT_EQ(kept->GetParentNode(), nullptr);
    EXPECT_EQ(Describe(kept), "kept(child)");
    // Linked again, then given up by the caller: the tree holds it.
    EXPECT_EQ(a->InsertChild(kept), kept);
    EXPECT_EQ(kept->Release(), 2u);
    EXPECT_EQ(Describe(a), "a(kept(child))");

    // Made by class: uncounted until counted, then the same rules.
    GuXmlNode* byClass = static_cast<GuXmlNode*>(GuDynObject::DynamicCreateObject(&GuXmlElement::GuClassGuXmlElement));
    ASSERT_NE(byClass, nullptr);
    EXPECT_EQ(byClass->GetReferenceCounter(), 2u);
    EXPECT_EQ(byClass->Release(), 0u);
    GuXmlNode* uncounted = static_cast<GuXmlNode*>(GuXmlElement::CreateDynObject());
    ASSERT_NE(uncounted, nullptr);
    EXPECT_EQ(uncounted->AddRef(), GuDynObject::INVALID_REFERENCE);
    uncounted->SetAttribute(u"x", u"1");
    delete uncounted;
}

TEST(GuXmlNodeLifetime, HeldChildrenSurviveTheirParent)
{
    Doc doc(GuXmlDocument::CreateDocument(u"a", GuXmlDocument::XmlEncodingNone));
    GuXmlNode* a = doc->GetDocumentElement();
    GuXmlNode* p = doc->CreateElement(u"p", nullptr, a, nullptr);
    GuXmlNode* held = doc->CreateElement(u"held", nullptr, p, nullptr);
    doc->CreateElement(u"grandchild", u"g", held, nullptr);
    doc->CreateElement(u"dropped", nullptr, p, nullptr);
    held->AddRef();
    p->DeleteAllChildren();
    EXPECT_FALSE(p->HasChildren());
    EXPECT_EQ(Describe(held), "held(grandchild=\"g\")");
    EXPECT_EQ(held->GetReferenceCounter(), 2u);

    // The parent's own end leaves a held child too.
    GuXmlNode* q = doc->CreateElement(u"q", nullptr, a, nullptr);
    GuXmlNode* heldToo = doc->CreateElement(u"heldToo", nullptr, q, nullptr);
    heldToo->AddRef();
    q->Detach();
    EXPECT_EQ(Describe(heldToo), "heldToo");
    EXPECT_EQ(heldToo->Release(), 0u);
    EXPECT_EQ(held->Release(), 0u);
}

TEST(GuXmlNodeLifetime, NodeOutlivesItsDocument)
{
    GuXmlNode* kept;
    {
        GuXmlError error;
        Doc doc(GuXmlDocument::ParseXML(u"<a><k x='1'><c>v</c></k><other/></a>", 0, &error, nullptr));
        ASSERT_TRUE(doc);
        kept = doc->GetDocumentElement()->GetFirstNode();
        kept->AddRef();
    }
    // Its document is gone, its pages are not (ASan would see a read of
    // freed pages; LeakSanitizer would see them never freed).
    EXPECT_EQ(Describe(kept), "k[x=1](c=\"v\")");
    EXPECT_EQ(kept->GetParentNode(), nullptr);
    kept->SetAttribute(u"y", u"2");
    kept->GetFirstNode()->SetNodeValue(u"changed after its document");
    EXPECT_EQ(Describe(kept), "k[x=1;y=2](c=\"changed after its document\")");
    EXPECT_EQ(kept->Release(), 0u);
}

TEST(GuXmlNodeLifetime, InsertChildRefusesLoopsAndLinkedNodes)
{
    Doc doc(GuXmlDocument::CreateDocument(u"a", GuXmlDocument::XmlEncodingNone));
    GuXmlNode* a = doc->GetDocumentElement();
    GuXmlNode* b = doc->CreateElement(u"b", nullptr, a, nullptr);
    GuXmlNode* c = doc->CreateElement(u"c", nullptr, b, nullptr);
    GuXmlNode* top = doc->CreateElement(u"top", nullptr, nullptr, nullptr);
    GuXmlNode* under = doc->CreateElement(u"under", nullptr, top, nullptr);
    EXPECT_EQ(b->InsertChild(nullptr), nullptr);
    EXPECT_EQ(b->InsertChild(b), nullptr);
    EXPECT_EQ(c->InsertChild(a), nullptr);       // linked already
    EXPECT_EQ(under->InsertChild(top), nullptr); // its own ancestor
    EXPECT_EQ(c->InsertChild(top), top);
    // before: at the front, in the middle; one that is no child appends.
    GuXmlNode* first = doc->CreateElement(u"first", nullptr, nullptr, nullptr);
    EXPECT_EQ(c->InsertChild(first, top), first);
    first->Release();
    GuXmlNode* last = doc->CreateElement(u"last", nullptr, nullptr, nullptr);
    EXPECT_EQ(c->InsertChild(last, a), last);
    last->Release();
    top->Release();
    EXPECT_EQ(Describe(a), "a(b(c(first top(under) last)))");
}

TEST(GuXmlNodeLifetime, CommentsAndDocTypes)
{
    Doc doc(GuXmlDocument::CreateDocument(u"a", GuXmlDocument::XmlEncodingNone));
    GuXmlNode* a = doc->GetDocumentElement();
    GuXmlComment* c = static_cast<GuXmlComment*>(doc->CreateComment(u"one", a, nullptr));
    c->SetComment(u" two", true);
    EXPECT_EQ(U8(c->GetComment()), "one two");
    c->SetComment(u"three", false);
    EXPECT_EQ(U8(c->GetComment()), "three");
    GuXmlDocType* d = static_cast<GuXmlDocType*>(doc->CreateDocType(nullptr, a, nullptr));
    d->SetDocType(u"a", true);
    d->SetDocType(u"[x]", true);
    EXPECT_EQ(U8(d->GetDocType()), "a [x]");
    EXPECT_EQ(Describe(a), "a(<!--three--> <!DOCTYPE a [x]>)");
    EXPECT_EQ(U8(a->ToString(true, true)), "<a>\r\n<!--three-->\r\n<!DOCTYPE a [x]>\r\n</a>\r\n");
}
