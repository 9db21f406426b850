// GuString lines, lists, words, star filters, trimming and numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "duvuro/guarray.h"
#include "duvuro/gucrtallocator.h"
#include "duvuro/gustring.h"

namespace {

// The length comes from GetLength and not from a scan for the terminator, so a string whose stored
// length disagrees with its characters fails the comparison.
std::u16string Text(const GuString& s) { return std::u16string(static_cast<const GWCHAR*>(s), size_t(s.GetLength())); }

typedef GuTemplateArray<GuString, GuCRTAllocator> StringArray;

// Needs just GetSize and operator[] from the list, so the object array, the value array and the
// list returned by SplitInWords can all be held against the same expected vector.
template <class List>
std::vector<std::u16string> Texts(const List& list)
{
    std::vector<std::u16string> r;
    for (size_t i = 0; i < list.GetSize(); ++i)
        r.push_back(Text(list[i]));
    return r;
}

} // namespace

// A line break ends a line and does not open another, so "a\n" is one line and "a\nb" two. A break
// with nothing before it still counts, giving two for "\n\n", and "\r\n" is a single break.
TEST(GuStringLines, LineCount)
{
    struct Row {
        const GWCHAR* text;
        size_t lines;
    } rows[] = {{u"", 0}, {u"a", 1}, {u"a\n", 1}, {u"a\nb", 2}, {u"\n\n", 2}, {u"\n", 1}, {u"a\r\nb\r\n", 2}};
    int i = 0;
    for (const Row& r : rows) {
        EXPECT_EQ(GuString(r.text).GetLineCount(), r.lines) << "row " << i;
        ++i;
    }
}

// Empty fields count here. "a;;b" has the fields "a", "" and "b", so index 1 succeeds with an
// empty item, while index 3 fails and also empties it. Only the result tells an empty field from a
// missing one.
TEST(GuStringLists, ExtractSubString)
{
    struct Row {
        const GWCHAR* list;
        int index;
        GWCHAR sep;
        bool result;
        std::u16string item;
    } rows[] = {
        {u"a;;b", 0, u';', true, u"a"},
        {u"a;;b", 1, u';', true, u""},
        {u"a;;b", 2, u';', true, u"b"},
        {u"a;;b", 3, u';', false, u""},
        {u"a;", 1, u';', true, u""},
        {u"", 0, u';', true, u""},
        {u"a;b", 0, 0, true, u"a;b"}, // a zero separator: one field
        {u"a;b", 1, 0, false, u""},
        // Null lists and negative indexes leave the item as it was.
        {nullptr, 0, u';', false, u"untouched"},
        {u"a;b", -1, u';', false, u"untouched"},
    };
    int i = 0;
    for (const Row& r : rows) {
        // The marker text separates two kinds of failure: an index past the last field clears the
        // item, a null list or negative index does not write to it.
        GuString item(u"untouched");
        EXPECT_EQ(GuExtractSubString(item, r.list, r.index, r.sep), r.result) << "row " << i;
        EXPECT_EQ(Text(item), r.item) << "row " << i;
        ++i;
    }
}

// Unlike GuExtractSubString, decomposing drops empty fields, so "a;;b;" yields just "a" and "b".
// The fields are appended to what the array already holds.
TEST(GuStringLists, DecomposeList)
{
    GuObjectArrayTempl<GuString> objects;
    objects.Add(GuString(u"kept"));
    // The result is the size of the array afterwards, not the number of fields added: one entry
    // kept plus two new ones gives 3.
    EXPECT_EQ(GuDecomposeList(u"a;;b;", u';', objects), 3u);
    EXPECT_EQ(Texts(objects), (std::vector<std::u16string>{u"kept", u"a", u"b"}));
    StringArray values;
    EXPECT_EQ(GuDecomposeList(u";x;;yz", u';', values), 2u);
    EXPECT_EQ(Texts(values), (std::vector<std::u16string>{u"x", u"yz"}));
    // A refused call, with a zero separator or a null list, returns 0 even though the array still
    // holds its two entries. The size check at the end shows that nothing was removed.
    EXPECT_EQ(GuDecomposeList(u"a;b", 0, values), 0u);
    EXPECT_EQ(GuDecomposeList(nullptr, u';', values), 0u);
    EXPECT_EQ(values.GetSize(), 2u);
}

// Separators and ends are both sets of characters. A run of separators counts as one, and the
// first end character stops the scan: "one two;three four" gives "one" and "two", and nothing
// after the semicolon is read. A null set gives no words, whereas an empty end set lets the scan
// run to the end of the text.
TEST(GuStringWords, SplitInWords)
{
    struct Row {
        const GWCHAR* text;
        const GWCHAR* separators;
        const GWCHAR* ends;
        std::vector<std::u16string> words;
    } rows[] = {
        {u"one two;three four", u" ", u";", {u"one", u"two"}},
        {u"  a  b ", u" ", u"", {u"a", u"b"}},
        {u"a,b c", u", ", u"", {u"a", u"b", u"c"}},
        {u";x", u" ", u";", {}},
        {u"x y", u" ", u"y", {u"x"}},
        {u"abc", u" ", u";", {u"abc"}},
        {u"", u" ", u";", {}},
        {u"a b", nullptr, u";", {}},
        {u"a b", u" ", nullptr, {}},
    };
    int i = 0;
    for (const Row& r : rows) {
        const GuString s(r.text);
        GuObjectArrayTempl<GuString> objects;
        // In contrast to GuDecomposeList, the split replaces the contents. The stale entry has to
        // disappear even in rows that find no words or pass a null set.
        objects.Add(GuString(u"stale"));
        EXPECT_EQ(s.SplitInWords(objects, r.separators, r.ends), int(r.words.size())) << "row " << i;
        EXPECT_EQ(Texts(objects), r.words) << "row " << i;
        StringArray values;
        values.Add(GuString(u"stale"));
        EXPECT_EQ(s.SplitInWords(values, r.separators, r.ends), int(r.words.size())) << "row " << i;
        EXPECT_EQ(Texts(values), r.words) << "row " << i;
        // The form that returns its list must agree with the two that fill one.
        EXPECT_EQ(Texts(s.SplitInWords(r.separators, r.ends)), r.words) << "row " << i;
        ++i;
    }
}

// The result runs from the start of word n up to the first end character, with inner spacing kept:
// skipping one word of "a  b c;x" leaves "b c". Separators just before the end are cut too, so "a
// b  ;" gives "a b". A negative n skips nothing and keeps leading blanks, and an n past the last
// word gives an empty string.
TEST(GuStringWords, SkipWords)
{
    struct Row {
        const GWCHAR* text;
        int n;
        const GWCHAR* separators;
        const GWCHAR* ends;
        std::u16string rest;
    } rows[] = {
        {u"a  b c;x", 1, u" ", u";", u"b c"},
        {u"a  b c;x", 0, u" ", u";", u"a  b c"},
        {u"a  b c;x", -1, u" ", u";", u"a  b c"},
        {u"  a  b c;x", -1, u" ", u";", u"  a  b c"},
        {u"a  b c;x", 2, u" ", u";", u"c"},
        {u"a  b c;x", 3, u" ", u";", u""},
        {u"a b  ;", 0, u" ", u";", u"a b"},
        {u"cmd arg1 arg2", 1, u" ", u"", u"arg1 arg2"},
        {u"aa a", 1, u" ", u"", u"a"}, // word 1 is looked for after word 0
        {u"a b", 0, nullptr, u";", u""},
        {u"a b", 0, u" ", nullptr, u""},
    };
    int i = 0;
    for (const Row& r : rows) {
        EXPECT_EQ(Text(GuString(r.text).SkipWords(r.n, r.separators, r.ends)), r.rest) << "row " << i;
        ++i;
    }
}

// Split cuts at the first occurrence of the separator, which is matched as a whole string and not
// as a set: "a=b=c" gives "a" and "b=c", and "::" is consumed as one piece.
TEST(GuStringWords, SplitAndSpans)
{
    struct Row {
        const GWCHAR* text;
        const GWCHAR* sep;
        bool result;
        std::u16string left, right;
    } rows[] = {
        {u"key=value", u"=", true, u"key", u"value"},
        {u"=value", u"=", true, u"", u"value"},
        {u"key=", u"=", true, u"key", u""},
        {u"a=b=c", u"=", true, u"a", u"b=c"},
        {u"a::b", u"::", true, u"a", u"b"},
        {u"novalue", u"=", false, u"", u""},
        {u"a=b", u"", false, u"", u""},
        {u"a=b", nullptr, false, u"", u""},
    };
    int i = 0;
    for (const Row& r : rows) {
        // Both outputs start with old text, because a failed split must empty them and not merely
        // return false.
        GuString left(u"old"), right(u"old");
        EXPECT_EQ(GuString(r.text).Split(r.sep, left, right), r.result) << "row " << i;
        EXPECT_EQ(Text(left), r.left) << "row " << i;
        EXPECT_EQ(Text(right), r.right) << "row " << i;
        ++i;
    }
    // The left part may go into the string itself.
    GuString s(u"key=value");
    GuString right;
    // The string is source and output at once. This works only if the right part is found before
    // the left one overwrites the text.
    EXPECT_TRUE(s.Split(u"=", s, right));
    EXPECT_EQ(Text(s), u"key");
    EXPECT_EQ(Text(right), u"value");

    // The scan begins at start, but the characters before it stay in the result. For "a.b.c" with
    // start 2, excluding "." runs to the next dot and gives "a.b", while including stops at once
    // on 'b' and gives "a.". A start that is negative or equal to the length gives an empty
    // string, as does a null set.
    struct SpanRow {
        const GWCHAR* text;
        const GWCHAR* set;
        int start;
        std::u16string excluding, including;
    } spans[] = {
        {u"name.ext", u".", 0, u"name", u""}, {u"a.b.c", u".", 2, u"a.b", u"a."}, {u"abcab", u"ab", 0, u"", u"ab"},
        {u"xxabz", u"ab", 2, u"xx", u"xxab"}, {u"abc", u"z", 1, u"abc", u"a"},    {u"abc", u"z", 3, u"", u""},
        {u"abc", u"z", -1, u"", u""},         {u"abc", nullptr, 0, u"", u""},
    };
    // Counting restarts so that the row in a failure message refers to the second table.
    i = 0;
    for (const SpanRow& r : spans) {
        const GuString t(r.text);
        EXPECT_EQ(Text(t.SpanExcluding(r.set, r.start)), r.excluding) << "row " << i;
        EXPECT_EQ(Text(t.SpanIncluding(r.set, r.start)), r.including) << "row " << i;
        ++i;
    }
}

// The text before a star is matched at its earliest place, so "*-*" on "one-two-three" captures
// "one" and "two-three". The last segment is tied to the end of the text: in "*a*ab" on "aab" the
// first 'a' is at 0 and "ab" fills the rest, leaving both captures empty. Adjacent stars act as
// one and give one capture. An empty filter matches nothing, not even an empty text.
TEST(GuStringFilter, StarPatternsWithCaptures)
{
    struct Row {
        const GWCHAR* filter;
        const GWCHAR* text;
        bool match;
        std::vector<std::u16string> captures;
    } rows[] = {
        {u"a*b*c", u"aXXbYc", true, {u"XX", u"Y"}},
        {u"*.txt", u"notes.txt", true, {u"notes"}},
        {u"abc*", u"abc", true, {u""}},
        {u"*a*ab", u"aab", true, {u"", u""}},
        {u"a*c", u"abcd", false, {}},
        {u"abc", u"abc", true, {}},
        {u"abc", u"abcd", false, {}},
        {u"a?c", u"abc", false, {}}, // '?' is a plain character
        {u"a?c", u"a?c", true, {}},
        {u"*", u"", true, {u""}},
        {u"*", u"anything", true, {u"anything"}},
        {u"**x", u"ax", true, {u"a"}},
        {u"a*", u"b", false, {}},
        {u"*ab", u"a", false, {}},
        {u"*-*", u"one-two-three", true, {u"one", u"two-three"}},
        {u"*b*c", u"abcbd", false, {}}, // the last segment must end the text
        {u"", u"", false, {}},
        {u"ABC", u"abc", false, {}},
    };
    int i = 0;
    for (const Row& r : rows) {
        const GuString s(r.text);
        GuObjectArrayTempl<GuString> objects;
        objects.Add(GuString(u"stale"));
        EXPECT_EQ(s.IsMatchingFilter(r.filter, &objects), r.match) << "row " << i;
        StringArray values;
        EXPECT_EQ(s.IsMatchingFilter(r.filter, &values), r.match) << "row " << i;
        // The capture list is optional, and leaving it out must not change the verdict.
        EXPECT_EQ(s.IsMatchingFilter(r.filter), r.match) << "row " << i;
        // The captures are compared only after a match, so callers should not rely on what the
        // list holds after a failed one. On a match the stale entry must be gone.
        if (r.match) {
            EXPECT_EQ(Texts(objects), r.captures) << "row " << i;
            EXPECT_EQ(Texts(values), r.captures) << "row " << i;
        }
        ++i;
    }
}

TEST(GuStringTrim, WhiteSpace)
{
    struct Row {
        const GWCHAR* text;
        std::u16string left, right, both;
    } rows[] = {
        {u" \t\r\n\v\fabc \t", u"abc \t", u" \t\r\n\v\fabc", u"abc"},
        {u"   ", u"", u"", u""},
        {u"abc", u"abc", u"abc", u"abc"},
        {u"", u"", u"", u""},
        {u"\u00A0a\u00A0", u"\u00A0a\u00A0", u"\u00A0a\u00A0", u"\u00A0a\u00A0"}, // only the "C" white space
    };
    int i = 0;
    for (const Row& r : rows) {
        // The trims edit the string in place, so each one gets its own copy of the text.
        GuString left(r.text), right(r.text), both(r.text), chained(r.text);
        left.TrimLeft();
        right.TrimRight();
        both.Trim();
        EXPECT_EQ(Text(left), r.left) << "row " << i;
        EXPECT_EQ(Text(right), r.right) << "row " << i;
        EXPECT_EQ(Text(both), r.both) << "row " << i;
        EXPECT_EQ(Text(chained.TrimLeftRight()), r.both) << "row " << i;
        ++i;
    }
}

// The result does not mean "something was cut". Trimming '0' from "000" empties the string yet
// returns false, and a count of 0 returns true with the text unchanged. A set that consumes the
// whole text gives true from the right but false from the left. A count equal to the length
// succeeds, and a larger one empties the string and returns false.
TEST(GuStringTrim, SetsCharactersAndCounts)
{
    struct Row {
        const char* what;
        const GWCHAR* text;
        // Lambdas without captures convert to this plain function pointer, which lets each row
        // pick its own overload and argument.
        bool (*trim)(GuString&);
        bool result;
        std::u16string after;
    } rows[] = {
        {"right 0 of 1000", u"1000", [](GuString& s) { return s.TrimRight(u'0'); }, true, u"1"},
        {"right 0 of 000", u"000", [](GuString& s) { return s.TrimRight(u'0'); }, false, u""},
        {"left 0 of 000", u"000", [](GuString& s) { return s.TrimLeft(u'0'); }, false, u""},
        {"left 0 of 007", u"007", [](GuString& s) { return s.TrimLeft(u'0'); }, true, u"7"},
        {"left x of abc", u"abc", [](GuString& s) { return s.TrimLeft(u'x'); }, false, u"abc"},
        {"right set, all", u";;;", [](GuString& s) { return s.TrimRight(u"; "); }, true, u""},
        {"left set, all", u";;;", [](GuString& s) { return s.TrimLeft(u"; "); }, false, u""},
        {"left set", u"; a;", [](GuString& s) { return s.TrimLeft(u"; "); }, true, u"a;"},
        {"right set", u"a; ;", [](GuString& s) { return s.TrimRight(u"; "); }, true, u"a"},
        {"right set, none", u"abc", [](GuString& s) { return s.TrimRight(u";"); }, false, u"abc"},
        {"left set, none", u"abc", [](GuString& s) { return s.TrimLeft(u";"); }, false, u"abc"},
        {"left set, empty text", u"", [](GuString& s) { return s.TrimLeft(u";"); }, false, u""},
        {"right null set", u";a;", [](GuString& s) { return s.TrimRight(static_cast<const GWCHAR*>(nullptr)); }, false,
         u";a;"},
        {"left 2", u"abcd", [](GuString& s) { return s.TrimLeftC(2); }, true, u"cd"},
        {"left 4", u"abcd", [](GuString& s) { return s.TrimLeftC(4); }, true, u""},
        {"left 5", u"abcd", [](GuString& s) { return s.TrimLeftC(5); }, false, u""},
        {"right 2", u"abcd", [](GuString& s) { return s.TrimRightC(2); }, true, u"ab"},
        {"right 0", u"abcd", [](GuString& s) { return s.TrimRightC(0); }, true, u"abcd"},
        {"right 9", u"abcd", [](GuString& s) { return s.TrimRightC(9); }, false, u""},
    };
    int i = 0;
    for (const Row& r : rows) {
        GuString s(r.text);
        EXPECT_EQ(r.trim(s), r.result) << "row " << i << ": " << r.what;
        EXPECT_EQ(Text(s), r.after) << "row " << i << ": " << r.what;
        ++i;
    }
}

// The number is cut from the text only if one was read; otherwise text and output stay as they
// were. From the left a minus sign is accepted but a plus sign or a leading blank is not. From the
// right only digits are taken, so "a-5" gives 5 and leaves "a-".
TEST(GuStringTrim, NumbersOffTheEnds)
{
    struct IntRow {
        const GWCHAR* text;
        bool left; // TrimLeftNumber, else TrimRightNumber
        bool result;
        int value;
        std::u16string rest;
    } ints[] = {
        {u"-12abc", true, true, -12, u"abc"},
        {u"42", true, true, 42, u""},
        {u"abc", true, false, 0, u"abc"},
        {u"", true, false, 0, u""},
        {u"-", true, false, 0, u"-"},
        {u"-x", true, false, 0, u"-x"},
        {u" 5", true, false, 0, u" 5"},
        {u"+5", true, false, 0, u"+5"},
        {u"012x", true, true, 10, u"x"}, // read in base 0, so octal
        // Mended: what is cut is what was read.
        {u"0x1F", true, true, 31, u""},
        {u"0x1Fg", true, true, 31, u"g"},
        {u"-0x10,", true, true, -16, u","},
        {u"019", true, true, 1, u"9"},
        {u"0x", true, true, 0, u"x"},
        {u"abc42", false, true, 42, u"abc"},
        {u"42", false, true, 42, u""},
        {u"a-5", false, true, 5, u"a-"},
        {u"abc", false, false, 0, u"abc"},
        {u"", false, false, 0, u""},
    };
    int i = 0;
    for (const IntRow& r : ints) {
        GuString s(r.text);
        // No row expects -999, so finding it afterwards proves that a failed read did not write
        // the output. In "019" the leading zero selects octal, the read stops before the 9, and
        // the value 1 and the rest "9" remain.
        int value = -999;
        EXPECT_EQ(r.left ? s.TrimLeftNumber(value) : s.TrimRightNumber(value), r.result) << "row " << i;
        EXPECT_EQ(value, r.result ? r.value : -999) << "row " << i;
        EXPECT_EQ(Text(s), r.rest) << "row " << i;
        ++i;
    }

    // The longest readable number is taken, exponent included: "3.5e2rest" gives 350 and leaves
    // "rest". A sign or point without digits is no number and stays in the text.
    struct ValueRow {
        const GWCHAR* text;
        bool result;
        float value;
        std::u16string rest;
    } values[] = {
        {u"3.5e2rest", true, 350.0f, u"rest"},
        {u".5", true, 0.5f, u""},
        {u"-2.25x", true, -2.25f, u"x"},
        {u"1E-2", true, 0.01f, u""},
        {u"7e+1z", true, 70.0f, u"z"},
        {u"42", true, 42.0f, u""},
        {u"0.1", true, 0.1f, u""},
        {u"abc", false, 0, u"abc"},
        {u"--5", false, 0, u"--5"},
        {u"-.", false, 0, u"-."},
        {u"", false, 0, u""},
    };
    i = 0;
    for (const ValueRow& r : values) {
        GuString s(r.text);
        float value = -999;
        EXPECT_EQ(s.TrimLeftValue(value), r.result) << "row " << i;
        EXPECT_EQ(value, r.result ? r.value : -999.0f) << "row " << i;
        EXPECT_EQ(Text(s), r.rest) << "row " << i;
        // A fresh copy is needed, since the float form has already cut the number from the first
        // one.
        GuString d(r.text);
        // For "0.1" the expected double is 0.1f widened, roughly 0.100000001, which differs from
        // the double literal 0.1.
        double wide = -999;
        EXPECT_EQ(d.TrimLeftValue(wide), r.result) << "row " << i;
        // The double form reads at float precision.
        EXPECT_EQ(wide, r.result ? double(r.value) : -999.0) << "row " << i;
        ++i;
    }
}

// Unlike the trims above, these conversions leave the string alone and report failure only as 0,
// so a caller cannot tell an unreadable text from a real zero.
TEST(GuStringNumbers, ToMembers)
{
    EXPECT_EQ(GuString(u"42").ToInt(), 42);
    EXPECT_EQ(GuString(u"ff").ToInt(16), 255);
    EXPECT_EQ(GuString(u"0x10").ToInt(0), 16);
    // 4294967297 is 2^32 + 1, so cutting to 32 bits leaves 1; the value is not clamped to the
    // largest int.
    EXPECT_EQ(GuString(u"4294967297").ToInt(), 1); // the low 32 bits
    EXPECT_EQ(GuString(u"-9000000000").ToInt64(), -9000000000LL);
    EXPECT_EQ(GuString(u"4294967295").ToUInt(), 4294967295u);
    // A negative text gives 0 here and does not wrap round to a huge unsigned value.
    EXPECT_EQ(GuString(u"-5").ToUnint64(), 0u);
    EXPECT_EQ(GuString(u"+18446744073709551615").ToUnint64(), UINT64_MAX);
    EXPECT_EQ(GuString(u"0xFF").ToUnint64(0), 255u);
    // Base 16 accepts the "0x" prefix. In base 10, on the next line, reading stops at the 'x' and
    // only the leading 0 counts.
    EXPECT_EQ(GuString(u"0xFF").ToUnint64(16), 255u);
    EXPECT_EQ(GuString(u"0xFF").ToUnint64(10), 0u);
    // One is not a usable base, so the digits are not read at all.
    EXPECT_EQ(GuString(u"12").ToUnint64(1), 0u);
    // Leading blanks are skipped and reading stops at the first character that does not fit, so
    // "2.5e3" is used and "xyz" ignored.
    EXPECT_EQ(GuString(u" 2.5e3xyz").ToDouble(), 2500.0);
    EXPECT_EQ(GuString(u"abc").ToDouble(), 0.0);
    EXPECT_EQ(GuString(u"0.1").ToFloat(), 0.1f);
    EXPECT_EQ(GuString(u"-0.75").ToReal(), -0.75f);
}
