// XML documents: the parser (a table of texts and the trees or the errors
// they give), building and finding, loading with the declaration a file
// gains, saving in the encoding the declaration names and only ever in
// whole, sharing by path, and nesting 200,000 levels deep.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "duvuro/guerrobj.h"
#include "duvuro/gumemfile.h"
#include "duvuro/guxmldocument.h"
#include "duvuro/os/os_test_support.h"
#include "duvuro/test_files.h"
#include "duvuro/test_variables.h"
#include "duvuro/test_xml.h"

using filetest::Hex;
using filetest::SortedNames;
using ostest::ReadFile;
using ostest::TempFolder;
using ostest::WriteFile;
using xmltest::Describe;
using xmltest::Doc;
using xmltest::U8;

namespace {

// What a text gives: a tree, or where and why it is refused.
struct ParseRow {
    // Becomes the last part of the gtest name through the lambda of the instantiation below, so it
    // must be unique in the table and made of letters and digits only.
    const char* name;
    // Handed over with a length of 0, so the text runs to its ending zero; a row cannot hold a
    // zero unit inside its text.
    const GWCHAR* text;
    // This field, not the place in the table, decides what is checked: TextBeforeTheRootDropped
    // stands among the refusals but has a tree and so must parse.
    const char* tree;     // Describe of the document; null when refused
    const char* reason;   // when refused
    const char* expected; // when refused
    // Lines count from 1. Columns count from 0 on the first line but from 1 on later ones: "x"
    // alone fails at 1, 0, while the x of "<a>\nx" fails at 2, 1.
    uint32_t line, column;
};

// Trees are in the notation of Describe: attributes in square brackets, text after an equals sign,
// children in round ones. So "<a>before<b/>after</a>" gives a="after"(b), since an element keeps
// just the text that follows its last child. Refusals give the place where parsing stopped: in
// "<a><b></a>" the wrong end tag starts at offset 6 and the error points at its slash, column 7.
const ParseRow kParseRows[] = {
    // Trees.
    {"OneLetterRootWithEmptyChild", u"<a><b/></a>", "a(b)", nullptr, nullptr, 0, 0},
    {"Declaration", u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?> a",
     nullptr, nullptr, 0, 0},
    {"Attributes", u"<a x=\"1\" y='two' z = \"3\"/>", "a[x=1;y=two;z=3]", nullptr, nullptr, 0, 0},
    {"AmpersandInAttribute", u"<a x=\"1&amp;2\"/>", "a[x=1&2]", nullptr, nullptr, 0, 0},
    // Decided: content is decoded like attribute values (it was kept as
    // written, so "&lt;" could never mean '<').
    {"AmpersandInContent", u"<a>1&amp;2 &lt;3&gt;</a>", "a=\"1&2 <3>\"", nullptr, nullptr, 0, 0},
    // Decided: a backslash is a character, so paths stay paths.
    {"BackslashTInAttribute", u"<a p=\"C:\\temp\\new\"/>", "a[p=C:\\temp\\new]", nullptr, nullptr, 0, 0},
    {"TabByReference", u"<a x=\"&#9;&#x41;&apos;\"/>", "a[x=\tA']", nullptr, nullptr, 0, 0},
    {"BeyondTheBmp", u"<a>&#x1F600;\U0001F600</a>", "a=\"\U0001F600\U0001F600\"", nullptr, nullptr, 0, 0},
    {"UnknownEntityKept", u"<a>&e; &#0; &#xD800; &amp</a>", "a=\"&e; &#0; &#xD800; &amp\"", nullptr, nullptr, 0, 0},
    {"TextBeforeChildDropped", u"<a>before<b/>after</a>", "a=\"after\"(b)", nullptr, nullptr, 0, 0},
    {"TextTrimmed", u"<a>\n\t two words \r\n</a>", "a=\"two words\"", nullptr, nullptr, 0, 0},
    {"RepeatedAttributeTakesTheLastValue", u"<a x='1' y='2' X='3'/>", "a[x=3;y=2]", nullptr, nullptr, 0, 0},
    {"InstructionInsideElementMovesUp", u"<a><?p some data ?><b/></a>", "<?p some data?> a(b)", nullptr, nullptr, 0, 0},
    {"CommentKeptExactly", u"<!-- c --><a><!--in--></a>", "<!-- c --> a(<!--in-->)", nullptr, nullptr, 0, 0},
    {"DocTypeWithSubset", u"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", "<!DOCTYPE a [<!ENTITY e \"x\">]> a=\"&e;\"",
     nullptr, nullptr, 0, 0},
    {"DocTypeKeywordWithoutBlank", u"<!DOCTYPE[x]><!DOCTYPE\ty><!DOCTYPE><a/>",
     "<!DOCTYPE [x]> <!DOCTYPE y> <!DOCTYPE > a", nullptr, nullptr, 0, 0},
    {"CaseBlindEndTag", u"<a></A>", "a", nullptr, nullptr, 0, 0},
    {"QuotedGreaterThan", u"<a x='>'/>", "a[x=>]", nullptr, nullptr, 0, 0},
    {"ColonEndsAnAttributeName", u"<a xml:lang='en'/>", "a[xml=en]", nullptr, nullptr, 0, 0},
    {"BlanksAroundEverything", u"  \r\n<a/>\r\n  ", "a", nullptr, nullptr, 0, 0},
    // Refusals.
    {"FirstCharacter", u"x", nullptr, "Malformed", "<", 1, 0},
    {"TextBeforeTheRootDropped", u"x<a/>", "a", nullptr, nullptr, 0, 0},
    {"SecondLine", u"<a>\nx", nullptr, "Malformed", "<", 2, 1},
    {"SecondRoot", u"<a/><b/>", nullptr, "Junk after document element", "End of document", 1, 5},
    {"StrayEndTag", u"</a>", nullptr, "Junk after document element", "End of xml document", 1, 1},
    {"Prefix", u"<x:y/>", nullptr, "Malformed", "=", 1, 4},
    {"XmlWithoutData", u"<?xml?><a/>", nullptr, "Malformed", "processing instruction data", 1, 2},
    {"InstructionOfOneCharacter", u"<?x?><a/>", nullptr, "Malformed", "node name", 1, 2},
    {"BlankInstruction", u"<? ?>", nullptr, "Malformed", "<", 1, 2},
    {"MismatchedEndTag", u"<a><b></a>", nullptr, "Malformed", "</b>", 1, 7},
    {"Unclosed", u"<a>\n<b/>", nullptr, "Malformed", "</a>", 2, 5},
    {"UnclosedTag", u"<a", nullptr, "Malformed", ">", 1, 0},
    {"UnclosedQuote", u"<a x='1/>", nullptr, "Malformed", ">", 1, 0},
    {"UnclosedComment", u"<a><!-- x </a>", nullptr, "Malformed", ">", 1, 3},
    {"ValueWithoutQuotes", u"<a x=1/>", nullptr, "Malformed", "attribute value", 1, 4},
    {"NoEquals", u"<a x/>", nullptr, "Malformed", "=", 1, 4},
    {"AttributeNameAtTheEnd", u"<a b>", nullptr, "Malformed", "attribute name", 1, 3},
    {"DigitName", u"<1a/>", nullptr, "Malformed", "node name", 1, 1},
    {"BlankTag", u"< >", nullptr, "Malformed", "node name", 1, 1},
    {"CData", u"<a><![CDATA[x]]></a>", nullptr, "Malformed", "node name", 1, 4},
    {"TextAfterTheEnd", u"<a/>junk", nullptr, "Malformed", "<", 1, 4},
    {"ThirdLineColumn", u"<a>\r\n\r\n  <b></c>", nullptr, "Malformed", "</b>", 3, 7},
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of ParseRow.
// Without it a failing row would be shown as raw bytes, pointers included.
void PrintTo(const ParseRow& row, std::ostream* os) { *os << row.name; }

class ParserTable : public testing::TestWithParam<ParseRow> {};

// A row with a tree must parse silently, match, and survive being written and parsed again. A row
// without one must give no document and leave the same refusal in three places: the GuXmlError
// record, the last error and standard output.
TEST_P(ParserTable, TreeOrError)
{
    const ParseRow& row = GetParam();
    GuXmlError error;
    // A refused text prints its report, so output is caught around the parse alone. The capture
    // ends before the first assertion, which keeps gtest's own failure messages out of it, and
    // gtest allows one capture at a time.
    testing::internal::CaptureStdout();
    // The path is a mere label here: no such file is made, and the name turns up in the "File"
    // line of the report checked below.
    Doc doc(GuXmlDocument::ParseXML(row.text, 0, &error, u"table.xml"));
    const std::string printed = testing::internal::GetCapturedStdout();
    if (row.tree) {
        // An ASSERT rather than an EXPECT, because the lines below dereference the document.
        ASSERT_TRUE(doc) << printed;
        EXPECT_EQ(Describe(doc.get()), row.tree);
        EXPECT_EQ(printed, "");
        // GuResetError is not called first, so when the rows run in one process, a 14 left by
        // FirstCharacter must be gone once TextBeforeTheRootDropped has parsed.
        EXPECT_EQ(GuGetLastErrorCode(), 0);
        // What it writes reads back as the same tree.
        const GuString text = doc->ToString(false);
        // The round trip holds only if writing escapes again what parsing decoded. The content 1&2
        // <3> written raw would come back as a tag whose name starts with a digit, which the
        // DigitName row shows to be refused. Blanks added for layout must vanish too, by trimming
        // or by standing before a child.
        Doc back(GuXmlDocument::ParseXML(text, 0, &error, nullptr));
        ASSERT_TRUE(back) << U8(text);
        EXPECT_EQ(Describe(back.get()), row.tree) << U8(text);
        // Tree rows end here; their reason and expected are null and must not reach the
        // comparisons below.
        return;
    }
    // The streamed part is evaluated only when the assertion fails, that is when there is a
    // document, so Describe is not handed a null here.
    ASSERT_FALSE(doc) << Describe(doc.get());
    EXPECT_EQ(U8(error.GetReason()), row.reason);
    EXPECT_EQ(error.GetLinePos(), row.line);
    EXPECT_EQ(error.GetColumnPos(), row.column);
    // Two numbers for one refusal: the record carries 15, while the last error carries 14. Code
    // that tests one must not compare it with the other.
    EXPECT_EQ(error.GetErrorCode(), 15);
    EXPECT_EQ(GuGetLastErrorCode(), 14);
    const std::string message = U8(GuGetLastErrorDescription());
    // The expected token is looked for in the message, between its label and the line end. The
    // line end matters for short tokens: without it ">" would also match a longer token that
    // starts with the same character.
    EXPECT_NE(message.find(std::string("Expected     : ") + row.expected + "\n"), std::string::npos) << message;
    // A result of 0 means that the message starts with this text, not merely that it contains it.
    EXPECT_EQ(message.find("File         : table.xml\nParsing error: " + std::string(row.reason)), 0u) << message;
    // Compared as a whole, so a second report or a stray line of output fails the row as well.
    EXPECT_EQ(printed, "Error is 14, \n" + message + "\n");
}

INSTANTIATE_TEST_SUITE_P(Rows, ParserTable, testing::ValuesIn(kParseRows),
                         [](const testing::TestParamInfo<ParseRow>& info) { return std::string(info.param.name); });

} // namespace

// Checks the full wording of one report, the copying of the error record, the limit on the
// extract, and the two things that end a text early: the given length and a zero unit.
TEST(GuXmlParser, ErrorReportText)
{
    GuXmlError error;
    testing::internal::CaptureStdout();
    GuXmlDocument* doc = GuXmlDocument::ParseXML(u"<a>\r\n <b x=1 >\r\n\r\n", 0, &error, nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(doc, nullptr);
    // The second line is " <b x=1 >". Counted from 1, its blank is 1, the tag opens at 2 and the
    // equals sign stands at 6, where a quoted value was due. The extract starts at that same
    // character. Line ends are spelled out as backslash sequences, so the extract stays on one
    // line, and a null path is shown as "(none)".
    EXPECT_EQ(U8(GuGetLastErrorDescription()), "File         : (none)\n"
                                               "Parsing error: Malformed\n"
                                               "Expected     : attribute value\n"
                                               "Location     : Line:2, Column:6\n"
                                               "Extract      : =1 >\\r\\n\\r\\n");
    EXPECT_EQ(U8(error.GetSrcText()), "=1 >\\r\\n\\r\\n");
    // Copies keep every field.
    GuXmlError copy(error);
    // Built empty and then assigned, since the copy constructor and the assignment are separate
    // routes and either could lose a field on its own.
    GuXmlError assigned;
    assigned = error;
    for (const GuXmlError* e : {&copy, &assigned}) {
        EXPECT_EQ(U8(e->GetReason()), "Malformed");
        EXPECT_EQ(e->GetLinePos(), 2u);
        EXPECT_EQ(e->GetColumnPos(), 6u);
        EXPECT_EQ(U8(e->GetSrcText()), U8(error.GetSrcText()));
        EXPECT_EQ(e->GetErrorCode(), 15);
    }
    // The extract holds at most 32 characters.
    GuXmlDocument::ParseXML((u"x" + std::u16string(40, u'y')).c_str(), 0, &error, nullptr);
    // The text has 41 characters, one x and 40 y; the extract keeps the x and 31 y, which makes
    // 32.
    EXPECT_EQ(error.GetSrcText(), u"x" + std::u16string(31, u'y'));
    // A length stops the text where it says.
    Doc cut(GuXmlDocument::ParseXML(u"<a/><b/>", 4, &error, nullptr));
    // The full text would be refused for its second root, as the SecondRoot row shows. The length
    // of 4 covers exactly "<a/>", so the rest is not looked at.
    EXPECT_EQ(Describe(cut.get()), "a");

    // A zero unit ends the text, whatever the length says.
    const std::u16string whole(u"<a/>\0<b/>", 9);
    // The length passed is 9: four units, the zero, four units. Reading on past the zero would
    // meet a second root and refuse the text.
    Doc first(GuXmlDocument::ParseXML(whole.c_str(), whole.size(), &error, nullptr));
    EXPECT_EQ(Describe(first.get()), "a");
    // Here the zero stands before the closing "?>", so the text ends inside the instruction and is
    // refused, although the units after the zero would complete it.
    const std::u16string inInstruction(u"<?x \0y?><a/>", 13);
    testing::internal::CaptureStdout();
    EXPECT_EQ(GuXmlDocument::ParseXML(inInstruction.c_str(), inInstruction.size(), &error, nullptr), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(U8(error.GetReason()), "Malformed");
    // The position is that of the start of the unfinished instruction, the first character of the
    // first line, hence 0.
    EXPECT_EQ(error.GetColumnPos(), 0u);
}

// Separates three outcomes that look alike: no text at all gives no document and no error, blanks
// alone give a document without an element, and an empty file loads as null with a clean error
// record.
TEST(GuXmlParser, EmptyTexts)
{
    // Clears whatever an earlier test left, so that the 0 expected below speaks for these two
    // calls.
    GuResetError();
    // The error record may be null; here the caller asks for no details.
    EXPECT_EQ(GuXmlDocument::ParseXML(nullptr, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(GuXmlDocument::ParseXML(u"", 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(GuGetLastErrorCode(), 0);
    // Blanks alone are a document without a tree.
    Doc blanks(GuXmlDocument::ParseXML(u" \r\n\t", 0, nullptr, nullptr));
    ASSERT_TRUE(blanks);
    EXPECT_EQ(blanks->GetDocumentElement(), nullptr);
    // -1 means that there is no document element to count under, as distinct from an element with
    // 0 children.
    EXPECT_EQ(blanks->GetChildCount(), -1);
    EXPECT_EQ(U8(blanks->ToString(false)), "");

    // Files of no text, and of a byte-order mark alone, load as nothing.
    vartest::ScopedManager variables;
    TempFolder dir;
    const char* files[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFF\xFE\x00\x00"};
    for (size_t i = 0; i < 4; ++i) {
        const std::u16string path = dir / (u"empty" + ostest::Widen(std::to_string(i)) + u".xml");
        // The last text contains zero bytes, so measuring it as a C string would stop at 2 and
        // write the same file as the one before. Its length of 4 is therefore given by hand.
        ASSERT_TRUE(WriteFile(path, std::string(files[i], i == 3 ? 4 : std::string(files[i]).size())));
        GuXmlError error;
        EXPECT_EQ(GuXmlDocument::LoadFile(path.c_str(), &error), nullptr) << "file " << i;
        // Null with code 0 is how a caller tells a file without text from one the parser refused,
        // which leaves 15 in the record.
        EXPECT_EQ(error.GetErrorCode(), 0) << "file " << i;
    }
}

// ---- building and finding -----------------------------------------------------------------------

TEST(GuXmlDocument, CreateDocumentDeclarations)
{
    struct Row {
        GuXmlDocument::XmlEncoding encoding;
        const char* described;
    };
    // XmlEncodingUTF16 and XmlEncodingUnicode give the same declaration. The value 9 is none of
    // the other encodings listed and still gets a declaration, but one that names no encoding.
    const Row rows[] = {
        {GuXmlDocument::XmlEncodingNone, "r"},
        {GuXmlDocument::XmlEncodingUTF16, "<?xml version='1.0' encoding='UTF-16'?> r"},
        {GuXmlDocument::XmlEncodingISO88591, "<?xml version='1.0' encoding='ISO-8859-1'?> r"},
        {GuXmlDocument::XmlEncodingUTF8, "<?xml version='1.0' encoding='UTF-8'?> r"},
        {GuXmlDocument::XmlEncodingUnicode, "<?xml version='1.0' encoding='UTF-16'?> r"},
        {GuXmlDocument::XmlEncodingUTF32, "<?xml version='1.0' encoding='UTF-32'?> r"},
        {GuXmlDocument::XmlEncoding(9), "<?xml version='1.0'?> r"},
    };
    for (const Row& r : rows) {
        Doc doc(GuXmlDocument::CreateDocument(u"r", r.encoding));
        ASSERT_TRUE(doc);
        EXPECT_EQ(Describe(doc.get()), r.described) << "encoding " << r.encoding;
        // The one reference is the caller's. Sharing a document adds another for the list, as
        // SharedByPath counts out.
        EXPECT_EQ(doc->GetReferenceCounter(), 1u);
    }
    // A null name makes no document element, yet the document node exists and is called "root". It
    // is the parent to pass when the element is created later.
    Doc bare(GuXmlDocument::CreateDocument(nullptr, GuXmlDocument::XmlEncodingNone));
    EXPECT_EQ(Describe(bare.get()), "");
    EXPECT_EQ(U8(bare->GetDocumentNode()->GetNodeName()), "root");
    EXPECT_EQ(bare->GetDocumentNode()->GetType(), GU_XMLNODE_DOCUMENT);
    EXPECT_EQ(bare->GetChildCount(), -1);
    EXPECT_EQ(bare->GetPathName(), nullptr);
    // Unlisted and not to be shared.
    EXPECT_EQ(GuXmlDocument::ShareDocument(bare.get(), false), -1);
    EXPECT_EQ(GuXmlDocument::ShareDocument(nullptr, true), -1);

    // Instructions go before the document element whatever is open.
    GuXmlNode* r = bare->CreateElement(u"r", nullptr, bare->GetDocumentNode(), nullptr);
    // An empty element name, and on the next line empty instruction data, yield null and add
    // nothing to the tree, as the description further down confirms.
    EXPECT_EQ(bare->CreateElement(u"", nullptr, r, nullptr), nullptr);
    EXPECT_EQ(bare->CreateProcessingInstruction(u"p", u""), nullptr);
    // The parent passed is r, but the instruction ends up ahead of r, in line with the parser's
    // InstructionInsideElementMovesUp row.
    EXPECT_NE(bare->CreateNode(GU_XMLNODE_PROCESSING_INSTRUCTION, u"p", u"d", r, nullptr), nullptr);
    bare->CreateNode(GU_XMLNODE_COMMENT, nullptr, u"c", r, nullptr);
    bare->CreateNode(GU_XMLNODE_ELEMENT, u"e", u"v", r, nullptr);
    bare->CreateNode(GU_XMLNODE_DOCUMENT, u"d", nullptr, r, nullptr);
    // 4 is refused as a node type, so r is left with three children. GU_XMLNODE_DOCUMENT is
    // accepted below an element and is described like a plain element, the "d" of the expected
    // text.
    EXPECT_EQ(bare->CreateNode(4, u"x", nullptr, r, nullptr), nullptr);
    EXPECT_EQ(Describe(bare.get()), "<?p d?> r(<!--c--> e=\"v\" d)");
    EXPECT_EQ(bare->GetChildCount(), 3);
}

TEST(GuXmlDocument, FindingInDocumentOrder)
{
    GuXmlError error;
    Doc doc(GuXmlDocument::ParseXML(u"<?xml version='1.0'?><!DOCTYPE r><r>"
                                    u"<a n='1'><b n='2'/></a><!--c--><a n='3'/>"
                                    u"</r><!--after-->",
                                    0, &error, nullptr));
    ASSERT_TRUE(doc);
    EXPECT_EQ(Describe(doc->GetDocumentTypeDefinition()), "<!DOCTYPE r>");
    // The declaration has a version but no encoding, so one lookup gives null and the other the
    // node.
    EXPECT_EQ(doc->GetFileEncoding(), nullptr);
    EXPECT_EQ(Describe(doc->GetFileVersion()), "<?xml version='1.0'?>");
    std::string order;
    // The walk starts at the first child of the document element, so r itself is not met. It goes
    // to children first, then to the next sibling, then up: a, its b, the comment, the second a,
    // and at last the comment after r. Five characters of each description are enough to tell them
    // apart.
    for (GuXmlNode* n = doc->GetFirstNode(); n; n = doc->GetNextNode(n))
        order += Describe(n).substr(0, 5) + " ";
    // The walk leaves the document element at its end, as document order goes.
    EXPECT_EQ(order, "a[n=1 b[n=2 <!--c a[n=3 <!--a ");
    EXPECT_EQ(doc->GetNextNode(nullptr), nullptr);

    // Element names are compared without regard to case, and so are attribute names, as the "N"
    // below shows.
    EXPECT_EQ(Describe(doc->GetNodeByName(u"B", nullptr, nullptr, nullptr)), "b[n=2]");
    GuXmlNode* third = doc->GetNodeByName(u"a", nullptr, u"N", u"3");
    EXPECT_EQ(Describe(third), "a[n=3]");
    // An empty value asks only that the attribute be there, so the first a is found whatever its n
    // holds.
    GuXmlNode* first = doc->GetNodeByName(u"a", nullptr, u"n", u"");
    EXPECT_EQ(Describe(first), "a[n=1](b[n=2])");
    // The search starts at b, the node after the first a, and does not wrap round: the a with n of
    // 1 lies behind it, and the later a has 3.
    EXPECT_EQ(doc->GetNodeByName(u"a", doc->GetNextNode(first), u"n", u"1"), nullptr);
    EXPECT_EQ(doc->GetNodeByName(u"", nullptr, nullptr, nullptr), nullptr);

    // The flag gives the direction, false for forward and true for backward. The start node is
    // tested too: it is passed over here because its n is 1, while the next line finds the start
    // node itself.
    EXPECT_EQ(doc->GetSiblingNodeByName(u"a", first, false, u"n", u"3"), third);
    EXPECT_EQ(doc->GetSiblingNodeByName(u"a", third, true, nullptr, nullptr), third);
    EXPECT_EQ(doc->GetSiblingNodeByName(u"a", third->GetPrevSiblingNode(), true, nullptr, nullptr), first);
    EXPECT_EQ(doc->GetSiblingNodeByName(u"x", first, false, nullptr, nullptr), nullptr);
    // A null name accepts any node, so the start node is returned at once.
    EXPECT_EQ(doc->GetSiblingNodeByName(nullptr, third, false, nullptr, nullptr), third);
}

// A document has a page allocator of its own, made current while the document works and then put
// back. The test watches the thread's state across parsing, editing and destruction, and asks
// FindOwner where the pieces lie.
TEST(GuXmlDocument, AllocatorOfTheThreadIsLeftAsItWas)
{
    GuXmlAllocator::ThreadState* state = GuXmlAllocator::GetThreadState(true);
    ASSERT_NE(state, nullptr);
    // The counts below are taken relative to this one, because earlier work on the thread may have
    // left allocators registered.
    const uint64_t registered = state->allocators.GetCount();
    {
        GuXmlError error;
        Doc doc(GuXmlDocument::ParseXML(u"<a><b/></a>", 0, &error, nullptr));
        EXPECT_EQ(state->current, nullptr);
        EXPECT_EQ(state->allocators.GetCount(), registered + 1);
        GuXmlNode* a = doc->GetDocumentElement();
        a->SetAttribute(u"x", u"1");
        EXPECT_EQ(state->current, nullptr);
        doc->CreateElement(u"c", nullptr, a, nullptr);
        EXPECT_EQ(state->current, nullptr);
        // Every piece of a node lies in its document's pages.
        GuPageAllocator* pages = GuXmlAllocator::FindOwner(a);
        // The newest registration is at the tail, so right after the parse the tail is this
        // document's allocator.
        EXPECT_EQ(pages, state->allocators.GetTail()->data);
        EXPECT_EQ(GuXmlAllocator::FindOwner(a->GetItem()), pages);
        EXPECT_EQ(GuXmlAllocator::FindOwner(a->GetNodeName() - 4), pages);
        EXPECT_EQ(GuXmlAllocator::FindOwner(a->GetAttributes().GetHead()->data), pages);
        // What is made while no document is at work lands elsewhere, so it
        // does not end with a document.
        GuXmlNodeList list;
        list.AddTail(a);
        EXPECT_EQ(GuXmlAllocator::FindOwner(list.GetHead()), &state->defaultAllocator);
        GuXmlNode* loose = static_cast<GuXmlNode*>(GuXmlElement::CreateDynObject());
        EXPECT_EQ(GuXmlAllocator::FindOwner(loose), &state->defaultAllocator);
        // Made outside a document, this node belongs to no tree, so the test must delete it
        // itself.
        delete loose;
        GuPageAllocator mine(4096, false, false);
        // Registered before it is made current, and below it is taken out of use and unregistered
        // before it leaves scope; a pointer to it left in the thread's state would dangle.
        GuXmlAllocator::RegisterPageAllocator(&mine);
        EXPECT_EQ(GuXmlAllocator::SetCurrentAllocator(&mine), nullptr);
        doc->CreateElement(u"d", nullptr, a, nullptr);
        // The document put back the allocator that was current before the call. Resetting to null
        // would have passed the checks further up but would fail here.
        EXPECT_EQ(state->current, &mine);
        EXPECT_EQ(GuXmlAllocator::SetCurrentAllocator(nullptr), &mine);
        GuXmlAllocator::UnregisterPageAllocator(&mine);
        // Makes the owner of a current and returns the previous allocator, null at this point. The
        // next line must undo it before the document ends, or the thread would go on pointing at
        // pages that are gone.
        EXPECT_EQ(GuXmlAllocator::SetCurrentAllocatorOf(a), nullptr);
        EXPECT_EQ(GuXmlAllocator::SetCurrentAllocator(nullptr), pages);
    }
    // Back to the starting count: the document took its registration with it when the scope
    // closed.
    EXPECT_EQ(state->allocators.GetCount(), registered);
}

// ---- files ------------------------------------------------------------------------------------

namespace {

// A file's bytes as UTF-16 little-endian text of ASCII.
std::string Utf16(const std::string& ascii)
{
    // Right for ASCII only, since each character simply gets a zero high byte. That is why the
    // tables below spell out the bytes of an accented letter by hand, and they add the byte-order
    // mark themselves.
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// As above with three zero bytes after each character, again without a mark.
std::string Utf32(const std::string& ascii)
{
    std::string out;
    for (char c : ascii)
        out += std::string(1, c) + std::string(3, '\0');
    return out;
}

} // namespace

// Builds the same small tree under several declarations, saves it, compares the bytes and loads it
// again. The accented letter tells the encodings apart, as pure ASCII would look the same in many
// of them.
TEST(GuXmlFiles, SaveEncodingTable)
{
    vartest::ScopedManager variables;
    TempFolder dir;
    struct Row {
        const char* name;
        const GWCHAR* declaration; // data of the "xml" instruction; null: none
        // Left empty for rows saved as ANSI: their bytes depend on the platform's code page, so
        // the encoding found by GuMemFile is checked instead.
        std::string bytes;
    };
    const std::string body = "<r v=\"\xC3\xA9\"/>\r\n";
    // U+00E9 is the single unit E9 00. The count of 2 is needed because a string built from the
    // bare literal would stop before the zero byte.
    const std::string body16 = Utf16("<r v=\"") + std::string("\xE9\0", 2) + Utf16("\"/>\r\n");
    const Row rows[] = {
        // utf-8 gains its mark.
        {"utf-8", u"version='1.0' encoding='utf-8'", "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?>\r\n" + body},
        // No declaration: ANSI, which is UTF-8 on Linux (the Windows ANSI code page elsewhere).
        {"none", nullptr, ""},
        {"iso-8859-1", u"version='1.0' encoding='ISO-8859-1'", ""},
        {"utf-16", u"version=\"1.0\" encoding=\"UTF-16\"",
         std::string("\xFF\xFE", 2) + Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n") + body16},
        // Mended: UTF-32 declared is UTF-32 written.
        {"utf-32", u"version='1.0' encoding='UTF-32'",
         std::string("\xFF\xFE\0\0", 4) + Utf32("<?xml version='1.0' encoding='UTF-32'?>\r\n<r v=\"") +
             std::string("\xE9\0\0\0", 4) + Utf32("\"/>\r\n")},
        {"unknown", u"version='1.0' encoding='KOI8-R'",
         std::string("\xFF\xFE", 2) + Utf16("<?xml version='1.0' encoding='KOI8-R'?>\r\n") + body16},
    };
    for (const Row& r : rows) {
        Doc doc(GuXmlDocument::CreateDocument(nullptr, GuXmlDocument::XmlEncodingNone));
        if (r.declaration)
            doc->CreateProcessingInstruction(u"xml", r.declaration);
        GuXmlNode* e = doc->CreateElement(u"r", nullptr, doc->GetDocumentNode(), nullptr);
        e->SetAttribute(u"v", u"\u00e9");
        const std::u16string path = dir / ostest::Widen(std::string(r.name) + ".xml");
        // With true, a successful save also makes this the document's own path, which the next
        // line reads back.
        ASSERT_TRUE(doc->SaveFile(path.c_str(), true)) << r.name;
        EXPECT_EQ(U8(doc->GetPathName()), U8(path)) << r.name;
        const std::string bytes = ReadFile(path);
        if (!r.bytes.empty()) {
            EXPECT_EQ(Hex(bytes), Hex(r.bytes)) << r.name;
        } else {
            // ANSI: no mark, the text in the ANSI code page.
            GuMemFile check(path.c_str(), false, GuMemFile::EncodingNone, true, 1024);
            EXPECT_EQ(check.GetFileEncoding(), GuMemFile::EncodingAnsi) << r.name;
            EXPECT_NE(bytes.substr(0, 2), "\xEF\xBB") << r.name;
        }
        // Each reads back as the same tree.
        GuXmlError error;
        Doc back(GuXmlDocument::LoadFile(path.c_str(), &error));
        ASSERT_TRUE(back) << r.name;
        // Only the element is compared. Loading adds a declaration to a file that has none, so the
        // whole document would differ from what was saved in the "none" row.
        EXPECT_EQ(Describe(back->GetDocumentElement()), "r[v=\xC3\xA9]") << r.name;
    }
}

TEST(GuXmlFiles, LoadedFilesGainADeclaration)
{
    vartest::ScopedManager variables;
    TempFolder dir;
    struct Row {
        const char* name;
        std::string bytes;
        const char* tree;        // once loaded
        std::string savedPrefix; // the first bytes it is saved with
    };
    // The byte-order mark decides what is declared: with one it is UTF-16, without one ISO-8859-1.
    // The new declaration goes to the front, ahead of a leading comment.
    const Row rows[] = {
        // Undeclared UTF-8 (with its mark): declared UTF-16, saved so.
        {"utf8", "\xEF\xBB\xBF<r/>", "<?xml version='1.0' encoding='UTF-16'?> r",
         std::string("\xFF\xFE", 2) + Utf16("<?xml version='1.0' encoding='UTF-16'?>\r\n")},
        // No mark: ANSI, declared ISO-8859-1.
        {"ansi", "<!--first--><r/>", "<?xml version='1.0' encoding='ISO-8859-1'?> <!--first--> r",
         "<?xml version='1.0' encoding='ISO-8859-1'?>\r\n<!--first-->\r\n"},
        // A declaration without encoding is completed in place.
        {"version", "<?xml version=\"1.0\"?><r/>", "<?xml version=\"1.0\" encoding='ISO-8859-1'?> r",
         "<?xml version=\"1.0\" encoding='ISO-8859-1'?>\r\n"},
        {"utf16", std::string("\xFF\xFE", 2) + Utf16("<r/>"), "<?xml version='1.0' encoding='UTF-16'?> r",
         std::string("\xFF\xFE", 2)},
        // A declared encoding is left alone.
        {"declared", "<?xml version='1.0' encoding='utf-8'?><r/>", "<?xml version='1.0' encoding='utf-8'?> r",
         "\xEF\xBB\xBF<?xml"},
    };
    for (const Row& r : rows) {
        const std::u16string path = dir / ostest::Widen(std::string(r.name) + ".xml");
        ASSERT_TRUE(WriteFile(path, r.bytes));
        GuXmlError error;
        Doc doc(GuXmlDocument::LoadFile(path.c_str(), &error));
        ASSERT_TRUE(doc) << r.name;
        EXPECT_EQ(Describe(doc.get()), r.tree) << r.name;
        EXPECT_EQ(U8(doc->GetPathName()), U8(path)) << r.name;
        // A null path saves over the file the document was loaded from.
        ASSERT_TRUE(doc->SaveFile(nullptr, false)) << r.name;
        // Only as many bytes as the row gives are compared. In the "declared" row the file came
        // without a mark and is saved with one.
        EXPECT_EQ(Hex(ReadFile(path).substr(0, r.savedPrefix.size())), Hex(r.savedPrefix)) << r.name;
    }
}

// A save that fails must leave the old file, the folder and the document's path as they were; the
// same document is then saved successfully to show that the failure did it no harm.
TEST(GuXmlFiles, SaveIsWholeOrNothing)
{
    vartest::ScopedManager variables;
    TempFolder dir;
    const std::u16string path = dir / u"kept.xml";
    ASSERT_TRUE(WriteFile(path, "<old/>"));
    // A lone surrogate has no UTF-8 form: the save fails part way.
    Doc doc(GuXmlDocument::CreateDocument(u"r", GuXmlDocument::XmlEncodingUTF8));
    GuXmlNode* r = doc->GetDocumentElement();
    // Puts a good deal of text ahead of the element that cannot be written, so the failure comes
    // after plenty of valid output rather than at the start.
    for (int i = 0; i < 2000; ++i)
        doc->CreateElement(u"filler", u"0123456789", r, nullptr);
    doc->CreateElement(u"bad", u"\xD800", r, nullptr);
    GuResetError();
    EXPECT_FALSE(doc->SaveFile(path.c_str(), true));
    EXPECT_EQ(GuGetLastErrorCode(), 17);
    EXPECT_EQ(ReadFile(path), "<old/>");
    // The call asked for the path to be taken over, but that happens only on success.
    EXPECT_EQ(doc->GetPathName(), nullptr);
    // Listing the folder also catches a temporary file left behind, which reading the old file
    // alone would miss.
    EXPECT_EQ(SortedNames(dir.Path()), std::vector<std::u16string>{u"kept.xml"});
    // A new file that fails is not left behind, cut.
    EXPECT_FALSE(doc->SaveFile((dir / u"new.xml").c_str(), true));
    EXPECT_EQ(SortedNames(dir.Path()), std::vector<std::u16string>{u"kept.xml"});
    // A folder that is not there.
    r->GetLastNode()->Detach();
    // The element with the lone surrogate has just been detached, so the missing folder is the
    // only cause of failure left.
    EXPECT_FALSE(doc->SaveFile((dir / u"missing\\x.xml").c_str(), true));
    // Without a path, and without a tree.
    GuResetError();
    EXPECT_FALSE(doc->SaveFile(nullptr, false));
    EXPECT_EQ(GuGetLastErrorCode(), 5);
    // Made through its runtime class rather than by CreateDocument, so it has no tree to write;
    // this is reported as 8, while a missing path gives 5.
    Doc treeless(static_cast<GuXmlDocument*>(GuDynObject::DynamicCreateObject(&GuXmlDocument::GuClassGuXmlDocument)));
    ASSERT_TRUE(treeless);
    GuResetError();
    EXPECT_FALSE(treeless->SaveFile(path.c_str(), false));
    EXPECT_EQ(GuGetLastErrorCode(), 8);
    EXPECT_EQ(ReadFile(path), "<old/>");
    // The replacement goes through once the document can be written whole.
    EXPECT_TRUE(doc->SaveFile(path.c_str(), true));
    EXPECT_EQ(ReadFile(path).substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(U8(doc->GetPathName()), U8(path));
    EXPECT_EQ(SortedNames(dir.Path()), std::vector<std::u16string>{u"kept.xml"});
}

// The failures come in the order a load meets them: no path, a path that cannot be expanded, no
// such file, and a file the parser refuses. Only the last fills the error record.
TEST(GuXmlFiles, LoadErrors)
{
    vartest::ScopedManager variables;
    GuXmlError error;
    GuResetError();
    EXPECT_EQ(GuXmlDocument::LoadFile(nullptr, &error), nullptr);
    EXPECT_EQ(GuGetLastErrorCode(), 5);
    GuResetError();
    EXPECT_EQ(GuXmlDocument::LoadFile(u"", &error), nullptr);
    EXPECT_EQ(GuGetLastErrorCode(), 5);
    // A path that cannot be expanded into a path buffer.
    GuResetError();
    EXPECT_EQ(GuXmlDocument::LoadFile((u"C:\\" + std::u16string(300, u'x') + u".xml").c_str(), &error), nullptr);
    EXPECT_NE(U8(GuGetLastErrorDescription()).find("' : Failed to expand variables"), std::string::npos);
    TempFolder dir;
    EXPECT_EQ(GuXmlDocument::LoadFile((dir / u"absent.xml").c_str(), &error), nullptr);
    EXPECT_EQ(error.GetErrorCode(), 0);
    // A file the parser refuses fills the record.
    const std::u16string bad = dir / u"bad.xml";
    ASSERT_TRUE(WriteFile(bad, "<a>\n<b>\n</a>"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(GuXmlDocument::LoadFile(bad.c_str(), &error), nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(error.GetLinePos(), 3u);
    EXPECT_NE(printed.find("File         : " + U8(bad)), std::string::npos) << printed;
    // A cut file is refused rather than loaded as if whole.
    const std::u16string cut = dir / u"cut.xml";
    // The V element is complete, but three elements around it are still open when the text runs
    // out.
    ASSERT_TRUE(WriteFile(cut, "<Configuration><Section Name='duvuro'><Section Name='variables'><V Name='A'/>"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(GuXmlDocument::LoadFile(cut.c_str(), &error), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(U8(error.GetReason()), "Malformed");

    // Variables of the path are expanded.
    variables->AddVariable(u"XML_TEST_DIR", dir.Path().c_str(), 0);
    ASSERT_TRUE(WriteFile(dir / u"good.xml", "<g/>"));
    // No folder named sub is made here. The stored path checked below is the plain one, with the
    // variable replaced and the "sub\.." step folded away.
    Doc good(GuXmlDocument::LoadFile(u"${XML_TEST_DIR}\\sub\\..\\good.xml", &error));
    ASSERT_TRUE(good);
    EXPECT_EQ(U8(good->GetPathName()), U8(dir / u"good.xml"));
}

TEST(GuXmlFiles, KeyedFile)
{
    vartest::ScopedManager variables;
    TempFolder dir;
    const std::u16string path = dir / u"plain.xml";
    ASSERT_TRUE(WriteFile(path, "<k v='1'/>"));
    // A file without the keyed header is read as it is.
    GuMemFile::GuMemFileKeyStr key{};
    std::strcpy(key.tag, "TAG");
    std::strcpy(key.version, "1");
    GuXmlError error;
    Doc doc(GuXmlDocument::LoadFileEx(path.c_str(), &key, &error));
    ASSERT_TRUE(doc);
    EXPECT_EQ(Describe(doc.get()), "<?xml version='1.0' encoding='ISO-8859-1'?> k[v=1]");
    // Cleared so that the 5 below is known to come from the call on the absent file.
    GuResetError();
    EXPECT_EQ(GuXmlDocument::LoadFileEx((dir / u"absent.xml").c_str(), &key, &error), nullptr);
    EXPECT_EQ(GuGetLastErrorCode(), 5);
}

// Follows the reference count step by step. The list holds one reference of its own and each
// successful load adds one for its caller, so every return value here depends on the calls before
// it.
TEST(GuXmlFiles, SharedByPath)
{
    vartest::ScopedManager variables;
    TempFolder dir;
    const std::u16string path = dir / u"shared.xml";
    ASSERT_TRUE(WriteFile(path, "<s/>"));
    GuXmlError error;
    // A plain pointer, since the test gives up each reference by hand and the document must not be
    // released again at the end.
    GuXmlDocument* doc = GuXmlDocument::LoadFile(path.c_str(), &error);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->IsShared());
    // With false the call only looks in the list; the file exists, but it is not loaded.
    EXPECT_EQ(GuXmlDocument::GetSharedDocument(path.c_str(), false), nullptr);
    // One reference for the caller and one for the list make 2.
    EXPECT_EQ(GuXmlDocument::ShareDocument(doc, true), 2);
    EXPECT_TRUE(doc->IsShared());
    // The same file, by another spelling of its path: the shared document.
    const std::u16string other = dir.Path() + u"\\.\\shared.xml";
    EXPECT_EQ(GuXmlDocument::LoadFile(other.c_str(), &error), doc);
    EXPECT_EQ(doc->GetReferenceCounter(), 3u);
    EXPECT_EQ(GuXmlDocument::GetSharedDocument(path.c_str(), true), doc);
    EXPECT_EQ(doc->GetReferenceCounter(), 4u);
    // Sharing a listed document drops a reference.
    EXPECT_EQ(GuXmlDocument::ShareDocument(doc, true), 3);
    EXPECT_EQ(GuXmlDocument::ShareDocument(doc, false), 2);
    EXPECT_EQ(GuXmlDocument::ShareDocument(doc, false), 1);
    EXPECT_TRUE(doc->IsShared());
    // The list's own reference: the document goes.
    EXPECT_EQ(GuXmlDocument::ShareDocument(doc, false), 0);
    EXPECT_EQ(GuXmlDocument::GetSharedDocument(path.c_str(), false), nullptr);

    // Loaded and shared at once: the caller's reference and the list's.
    GuXmlDocument* loaded = GuXmlDocument::GetSharedDocument(path.c_str(), true);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetReferenceCounter(), 2u);
    EXPECT_TRUE(loaded->IsShared());
    // Destroyed by other means, it leaves the list.
    loaded->Release();
    loaded->Release();
    EXPECT_EQ(GuXmlDocument::GetSharedDocument(path.c_str(), false), nullptr);
    EXPECT_EQ(GuXmlDocument::GetSharedDocument(nullptr, true), nullptr);
    EXPECT_EQ(GuGetLastErrorCode(), 5);
}

// ---- nesting ------------------------------------------------------------------------------------

TEST(GuXmlDocument, DeepNestingNeedsNoStack)
{
    const size_t depth = 200000;
    std::u16string text;
    // A level takes 3 units to open and 4 to close, so with "core" the text has 1,400,004 units
    // and fits into the 1,600,000 reserved.
    text.reserve(depth * 8);
    for (size_t i = 0; i < depth; ++i)
        text += u"<e>";
    text += u"core";
    for (size_t i = 0; i < depth; ++i)
        text += u"</e>";
    GuXmlError error;
    Doc doc(GuXmlDocument::ParseXML(text.c_str(), text.size(), &error, nullptr));
    ASSERT_TRUE(doc) << U8(error.GetReason());
    size_t levels = 0;
    const GuXmlNode* n = doc->GetDocumentElement();
    for (; n->GetFirstNode(); n = n->GetFirstNode())
        ++levels;
    // The count starts below the outermost element, hence one less than the depth: 199,999. The
    // text "core" is a value of the innermost element and adds no level.
    EXPECT_EQ(levels, depth - 1);
    EXPECT_EQ(U8(n->GetNodeValue()), "core");
    EXPECT_EQ(doc->GetNodeByName(u"e", n, nullptr, nullptr), n);
    EXPECT_EQ(doc->GetNode(u"e/e/e", nullptr, nullptr, true) != nullptr, true);

    // Written without indentation, the same text back (with line ends).
    const GuString written = doc->ToString(true);
    // "<e>" CR LF, and "</e>" CR LF, a level each; "<e>core</e>" CR LF inside.
    EXPECT_EQ(size_t(written.GetLength()), (depth - 1) * (5 + 6) + 13);
    Doc back(GuXmlDocument::ParseXML(written, 0, &error, nullptr));
    ASSERT_TRUE(back);

    // A deep subtree given up in one call, and a deep tree made by hand.
    doc->GetDocumentElement()->DeleteAllChildren();
    // The element itself stays; only what is below it is gone.
    EXPECT_FALSE(doc->GetDocumentElement()->HasChildren());
    Doc built(GuXmlDocument::CreateDocument(u"top", GuXmlDocument::XmlEncodingNone));
    // Moves down with each new element, so every one becomes the child of the one before and the
    // tree is a single chain.
    GuXmlNode* at = built->GetDocumentElement();
    for (size_t i = 0; i < depth; ++i)
        at = built->CreateElement(u"d", nullptr, at, nullptr);
    // back and built go with the test: their trees are destroyed without
    // recursion too.
}
