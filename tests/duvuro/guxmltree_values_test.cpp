// Typed attributes and values of the simple XML tree: round trips that
// need more than six digits, the Boolean words, partial reads, a path that
// finds nothing, recursive replacement, and independence from the locale.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "duvuro/guxmltree.h"
#include "duvuro/test_xml.h"

using xmltest::U8;

namespace {

// Returns a marker for a missing attribute, so that a failed comparison tells it apart from one
// that is present but empty.
std::string Attribute(const GuXMLTree& node, const GWCHAR* name)
{
    GuString v;
    return node.GetAttribute(name, v) ? U8(v) : "<absent>";
}

TEST(XmlTreeValues, CoordinatesRoundTrip)
{
    GuXMLTree node(u"n", nullptr);
    // "%g" alone gives six digits: 1234567.891 would read back as 1234570.
    const GuCoord3Dd precise(1234567.891, -0.1, 1.0 / 3.0);
    node.SetAttribute(u"p", precise);
    GuCoord3Dd back;
    EXPECT_TRUE(node.GetAttribute(u"p", back));
    EXPECT_TRUE(back == precise) << Attribute(node, u"p");

    // 16777215 is 2^24 - 1 and has eight digits. With six, it would be written as 1.67772e+07 and
    // read back as 16777200.
    const GuCoord2Df f(16777215.0f, 0.1f);
    node.SetAttribute(u"f", f);
    GuCoord2Df fb;
    EXPECT_TRUE(node.GetAttribute(u"f", fb));
    EXPECT_TRUE(fb == f) << Attribute(node, u"f");

    // Values that "%g" writes exactly keep its short form.
    node.SetAttribute(u"s", GuCoord2Dd(1.5, -2.0));
    // Numbers are separated by one space and carry no trailing zeros, so -2.0 becomes "-2".
    EXPECT_EQ(Attribute(node, u"s"), "1.5 -2");
    node.SetAttribute(u"e", GuCoord2Dd(1e32, 0.0001));
    // "%g" changes to an exponent below 0.0001, so this value is the smallest power of ten still
    // written in plain decimals.
    EXPECT_EQ(Attribute(node, u"e"), "1e+32 0.0001");

    // Values go through the same round trip as attributes. The two-number value set further down
    // replaces this one.
    node.SetValue(GuCoord3Df(0.1f, 2.5f, 1e-7f));
    GuCoord3Df v;
    EXPECT_TRUE(node.GetValue(v));
    EXPECT_TRUE(v == GuCoord3Df(0.1f, 2.5f, 1e-7f));
    node.SetValue(GuCoord2Dd(0.1, 0.2));
    GuCoord2Dd v2;
    EXPECT_TRUE(node.GetValue(v2));
    EXPECT_TRUE(v2 == GuCoord2Dd(0.1, 0.2));

    // Six digits would give 3.14159, which is a different float, so a single number needs the
    // longer form as well.
    node.SetAttribute(u"x", 3.14159274f);
    float x = 0;
    EXPECT_TRUE(node.GetAttribute(u"x", x));
    EXPECT_EQ(x, 3.14159274f);

    // The invalid mark survives the text.
    node.SetAttribute(u"i", GuCoord2Dd::INVALID);
    // Starting from a valid 0 0 makes sure that the invalid mark comes from the text and not from
    // the variable's initial state.
    GuCoord2Dd invalid(0.0, 0.0);
    EXPECT_TRUE(node.GetAttribute(u"i", invalid));
    EXPECT_FALSE(invalid.IsPartiallyValid());
}

TEST(XmlTreeValues, BooleanWords)
{
    struct Row {
        const GWCHAR* text;
        bool value;
    };
    // The words that count as true are "yes", "on" and "1", whatever the case of the letters.
    // Everything else here is false, including "true" and " on", whose leading blank is not
    // trimmed.
    const Row rows[] = {
        {u"yes", true}, {u"YES", true},   {u"1", true}, {u"on", true},   {u"ON", true},   {u"no", false},
        {u"2", false},  {u"true", false}, {u"", false}, {u" on", false}, {u"off", false},
    };
    GuXMLTree node;
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        node.SetAttribute(u"b", rows[i].text);
        // Starting from the opposite of the expected value makes a read that stores nothing fail
        // the second check.
        bool value = !rows[i].value;
        // The result only says that the attribute is there. Even an empty or unknown word returns
        // true and stores false.
        EXPECT_TRUE(node.GetAttribute(u"b", value)) << "row " << i;
        EXPECT_EQ(value, rows[i].value) << "row " << i;
    }
    bool untouched = true;
    // An absent attribute is different from a false one: the call fails and leaves the output
    // alone.
    EXPECT_FALSE(node.GetAttribute(u"absent", untouched));
    EXPECT_TRUE(untouched);
    node.SetAttribute(u"w", true);
    EXPECT_EQ(Attribute(node, u"w"), "yes");
    node.SetAttribute(u"w", false);
    EXPECT_EQ(Attribute(node, u"w"), "no");
}

TEST(XmlTreeValues, CountsAndPartialReads)
{
    struct Row {
        const GWCHAR* text;
        bool result;
        int a, b, c; // after the read, from 7 7 7
    };
    // Reading stops at the first number that does not fit. In "1.9 2 3" the first read takes 1,
    // the second meets ".9" and fails, so b and c keep their 7 and the result is false.
    const Row rows[] = {
        {u"1 2 3", true, 1, 2, 3},           {u"1 2", false, 1, 2, 7},     // two of three: the two are kept
        {u"  -4\t5 6 tail", true, -4, 5, 6},                               // leading blanks, trailing text
        {u"x 1 2", false, 7, 7, 7},          {u"1.9 2 3", false, 1, 7, 7}, // "%d" stops at the point
        {u"+8 -9 0", true, 8, -9, 0},
    };
    GuXMLTree node;
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        node.SetAttribute(u"t", rows[i].text);
        // 7 occurs in none of the texts, so a 7 left afterwards means that the output was not
        // written.
        int a = 7, b = 7, c = 7;
        // True needs all three numbers; a shorter read returns false even though it has already
        // stored some of them.
        EXPECT_EQ(node.GetAttribute(u"t", a, b, c), rows[i].result) << "row " << i;
        EXPECT_EQ(a, rows[i].a) << "row " << i;
        EXPECT_EQ(b, rows[i].b) << "row " << i;
        EXPECT_EQ(c, rows[i].c) << "row " << i;
    }
    node.SetAttribute(u"three", 1, -2, 3);
    EXPECT_EQ(Attribute(node, u"three"), "1 -2 3");

    // A coordinate read halfway keeps what it read.
    node.SetAttribute(u"half", u"2.5");
    GuCoord2Df half(9.0f, 9.0f);
    EXPECT_FALSE(node.GetAttribute(u"half", half));
    // x takes 2.5 and y keeps its 9. A caller that gets false must not assume its coordinate is
    // unchanged.
    EXPECT_TRUE(half == GuCoord2Df(2.5f, 9.0f));
}

TEST(XmlTreeValues, ValuesByPath)
{
    GuXMLTree root;
    // Creating by path builds "a" on the first call, and the second call adds "f" under the same
    // "a".
    root.GetChild(u"a/n", true)->SetValue(42);
    root.GetChild(u"a/f", true)->SetValue(0.5f);
    int n = -1;
    EXPECT_TRUE(root.GetValue(n, u"a/n"));
    EXPECT_EQ(n, 42);
    float f = 0;
    EXPECT_TRUE(root.GetValue(f, u"a/f"));
    EXPECT_EQ(f, 0.5f);

    // A path that finds nothing: false, the output as it was.
    int untouched = 5;
    EXPECT_FALSE(root.GetValue(untouched, u"a/missing"));
    EXPECT_EQ(untouched, 5);
    GuString text(u"kept");
    EXPECT_FALSE(root.GetValue(text, u"nowhere"));
    EXPECT_EQ(U8(text), "kept");
    // The number is kept as text, so the node that was set to 42 can be read as a string too.
    EXPECT_TRUE(root.GetValue(text, u"a/n"));
    EXPECT_EQ(U8(text), "42");
    // A node without a number.
    root.GetChild(u"a/word", true)->SetValue(u"word");
    // This node exists but its text is no number. The result is the same as for a missing node, so
    // false alone does not tell the two cases apart.
    EXPECT_FALSE(root.GetValue(untouched, u"a/word"));
    EXPECT_EQ(untouched, 5);
}

TEST(XmlTreeValues, RecursiveReplace)
{
    GuXMLTree root(u"r", nullptr);
    root.SetAttribute(u"k", u"old");
    root.GetChild(u"a/b", true)->SetAttribute(u"k", u"old");
    root.GetChild(u"a/c", true)->SetAttribute(u"k", u"other");
    root.GetChild(u"a", false)->SetAttribute(u"j", u"old");

    // Without recursion only the node's own attribute is looked at, so a/b still holds "old"
    // afterwards.
    root.Replace(u"k", GuString(u"old"), GuString(u"new"), false);
    EXPECT_EQ(Attribute(root, u"k"), "new");
    EXPECT_EQ(Attribute(*root.GetChild(u"a/b", false), u"k"), "old");

    // Both name and old value have to match: "k" of a/c stays because its value is "other", and
    // "j" of a stays because of its name, although it holds "old".
    root.Replace(u"k", GuString(u"old"), GuString(u"new"), true);
    EXPECT_EQ(Attribute(*root.GetChild(u"a/b", false), u"k"), "new");
    EXPECT_EQ(Attribute(*root.GetChild(u"a/c", false), u"k"), "other");
    EXPECT_EQ(Attribute(*root.GetChild(u"a", false), u"j"), "old");
}

// A process locale with a decimal comma changes neither the text written
// nor what is read.
TEST(XmlTreeValues, DecimalCommaLocaleChangesNothing)
{
    // Systems name their locales differently, so several spellings are tried. setlocale returns
    // null and changes nothing for a name it does not know, and the loop stops at the first one
    // accepted.
    const char* locales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "German_Germany.1252"};
    const char* set = nullptr;
    for (const char* name : locales)
        if ((set = std::setlocale(LC_ALL, name)) != nullptr)
            break;
    if (!set)
        GTEST_SKIP() << "no locale with a decimal comma on this system";
    GuXMLTree node;
    // Under such a locale plain "%g" would write "1,5", and a plain read of "1.5" would stop after
    // the 1.
    node.SetAttribute(u"p", GuCoord2Dd(1.5, 1234567.891));
    node.SetValue(0.25f);
    GuCoord2Dd back;
    const bool read = node.GetAttribute(u"p", back);
    float value = 0;
    const bool readValue = node.GetValue(value);
    const std::string text = Attribute(node, u"p");
    // Writing and reading are both finished before the locale is put back, and their results are
    // kept in variables. The checks then run under "C", and the changed locale does not outlast
    // the test.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(text, "1.5 1234567.891");
    EXPECT_TRUE(read);
    EXPECT_TRUE(back == GuCoord2Dd(1.5, 1234567.891));
    EXPECT_TRUE(readValue);
    EXPECT_EQ(value, 0.25f);
}

} // namespace
