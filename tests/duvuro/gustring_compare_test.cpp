// GuString comparison, search, extraction and editing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "duvuro/guarray.h"
#include "duvuro/gucrtallocator.h"
#include "duvuro/gustring.h"

namespace {

// Builds the copy from the stored length, not up to the first zero, so a length that does not
// match the text makes a comparison fail.
std::u16string Text(const GuString& s) { return std::u16string(static_cast<const GWCHAR*>(s), size_t(s.GetLength())); }

// Reduces a result to -1, 0 or 1 for the functions that are held only to the sign of their result.
// A value of 7 gives 1 - 0 = 1, and -7 gives 0 - 1 = -1.
int Sign(int v) { return (v > 0) - (v < 0); }

// The same replacement by the standard library, for long texts.
std::u16string Replaced(std::u16string text, const std::u16string& from, const std::u16string& to)
{
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again. The searched text must not be empty: find would match at each
    // position it is given and the loop would not end.
    for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

TEST(GuStringCompare, OrdinalAndCaseBlind)
{
    struct Row {
        const GWCHAR* a;
        const GWCHAR* b;
        // The two columns differ where case decides. "_" is 95 and "A" is 65, so ordinally "_"
        // comes after; folded, "A" becomes "a", 97, and "_" comes before.
        int ordinal;
        int noCase;
    } rows[] = {
        {u"abc", u"abc", 0, 0},
        {u"abc", u"abd", -1, -1},
        {u"b", u"a", 1, 1},
        {u"ab", u"abc", -1, -1},
        {u"", u"", 0, 0},
        {u"", u"a", -1, -1},
        {u"ABC", u"abc", -1, 0},
        {u"Hello", u"hELLO", -1, 0},
        // Folding goes to lower case, as the "C" locale does.
        {u"_", u"A", 1, -1},
        {u"[", u"a", -1, -1},
        // Unsigned units: U+FFFF after every ASCII unit, and a surrogate
        // (U+10000 begins with D800) before U+E000.
        {u"\uFFFF", u"a", 1, 1},
        {u"\U00010000", u"\uE000", -1, -1},
        // Only A-Z and a-z change case.
        {u"\u00C9", u"\u00E9", -1, -1},
    };
    int i = 0;
    for (const Row& r : rows) {
        const GuString a(r.a);
        const GuString b(r.b);
        // Compare has to return exactly -1, 0 or 1, so its result is checked without Sign. Each
        // comparison runs once with a GuString and once with a raw pointer, and both forms must
        // agree.
        EXPECT_EQ(a.Compare(b), r.ordinal) << "row " << i;
        EXPECT_EQ(a.Compare(r.b), r.ordinal) << "row " << i;
        EXPECT_EQ(Sign(a.CompareNoCase(b)), r.noCase) << "row " << i;
        EXPECT_EQ(Sign(a.CompareNoCase(r.b)), r.noCase) << "row " << i;
        // The "C" locale collates ordinally.
        EXPECT_EQ(Sign(a.Collate(b)), r.ordinal) << "row " << i;
        EXPECT_EQ(Sign(a.Collate(r.b)), r.ordinal) << "row " << i;
        EXPECT_EQ(Sign(a.CollateNoCase(b)), r.noCase) << "row " << i;
        EXPECT_EQ(Sign(a.CollateNoCase(r.b)), r.noCase) << "row " << i;
        ++i;
    }
    const GuString s(u"abc");
    const GuString empty;
    // A typed variable rather than a bare nullptr, so that the calls below pick the pointer
    // overload.
    const GWCHAR* none = nullptr;
    // Compare does not treat null as the empty text: even the empty string gives -1 against it,
    // where two empty strings give 0.
    EXPECT_EQ(s.Compare(none), -1);
    EXPECT_EQ(empty.Compare(none), -1);
    EXPECT_EQ(s.CompareNoCase(none), -1);
    EXPECT_EQ(s.Collate(none), -1);
    // A null text collates as the empty text.
    EXPECT_GT(s.CollateNoCase(none), 0);
    EXPECT_EQ(empty.CollateNoCase(none), 0);
}

TEST(GuStringSearch, TextsAndCharacters)
{
    const GuString s(u"hello world"); // length 11
    // The result counts from the beginning of the text, not from start. A start is valid from 0 to
    // 10; 11, the length, is refused even for the empty needle, which otherwise matches right at
    // start. "ld!" from 9 matches two units, then runs into the end and fails.
    struct TextRow {
        const GWCHAR* needle;
        int start;
        int found;
    } texts[] = {
        {u"o", 0, 4},   {u"o", 5, 7},    {u"world", 0, 6}, {u"d", 10, 10},
        {u"", 3, 3},    {u"xyz", 0, -1}, {u"ld!", 9, -1},  {u"hello world!", 0, -1},
        {u"o", 11, -1}, {u"", 11, -1},   {u"o", -1, -1},   {nullptr, 0, -1},
    };
    int i = 0;
    for (const TextRow& r : texts) {
        EXPECT_EQ(s.Find(r.needle, r.start), r.found) << "row " << i;
        ++i;
    }
    // Searching for the zero unit finds the terminator, at index 11, although 11 itself is not
    // accepted as a start.
    struct CharRow {
        GWCHAR ch;
        int start;
        int found;
    } chars[] = {
        {u'o', 0, 4}, {u'o', 5, 7}, {u'h', 0, 0},   {u'd', 10, 10}, {u'z', 0, -1},
        {0, 0, 11},   {0, 10, 11},  {u'o', 11, -1}, {u'o', -1, -1},
    };
    i = 0;
    for (const CharRow& r : chars) {
        EXPECT_EQ(s.Find(r.ch, r.start), r.found) << "row " << i;
        ++i;
    }
    // Every start is outside an empty string.
    EXPECT_EQ(GuString().Find(u'a', 0), -1);
    EXPECT_EQ(GuString().Find(u"", 0), -1);
}

TEST(GuStringSearch, AtOneOfOutOfAndReverse)
{
    const GuString hello(u"hello");
    // FindAt tests one position and does not search onwards: "ll" is in "hello" at 2, so 1 gives
    // false. The position must lie inside the text, so the empty text matches at 4 but not at 5.
    struct AtRow {
        const GWCHAR* text;
        int i;
        bool at;
    } ats[] = {{u"ll", 2, true}, {u"ll", 1, false}, {u"lo", 3, true},  {u"lo!", 3, false}, {u"", 4, true},
               {u"o", 4, true},  {u"", 5, false},   {u"h", -1, false}, {nullptr, 0, false}};
    int i = 0;
    for (const AtRow& r : ats) {
        EXPECT_EQ(hello.FindAt(r.text, r.i), r.at) << "row " << i;
        ++i;
    }

    const GuString list(u"a,b;c");
    // The second argument is a set of single units, not a text: from 0 the comma at 1 is met
    // first, from 2 the semicolon at 3.
    EXPECT_EQ(list.FindOneOf(u",;", 0), 1);
    EXPECT_EQ(list.FindOneOf(u",;", 2), 3);
    EXPECT_EQ(list.FindOneOf(u",;", 4), -1);
    EXPECT_EQ(list.FindOneOf(u",;", 5), -1);
    EXPECT_EQ(list.FindOneOf(u"xyz", 0), -1);
    EXPECT_EQ(list.FindOneOf(nullptr, 0), -1);

    // FindOutOf skips a ch that stands between open and close, counting nested pairs. In
    // "f((a,b),c),d" the comma at 4 is at depth 2 and the one at 7 at depth 1, so the one at 10 is
    // found. When open and close are the same unit, as with quotes, it opens and closes in turn.
    struct OutRow {
        const GWCHAR* text;
        GWCHAR ch, open, close;
        int start;
        int found;
    } outs[] = {
        {u"f(a,b),c", u',', u'(', u')', 0, 6},  {u"f((a,b),c),d", u',', u'(', u')', 0, 10},
        {u"\"a,b\",c", u',', u'"', u'"', 0, 5}, {u"a,b", u',', u'(', u')', 2, -1},
        {u"a(b", u'(', u'(', u')', 0, -1},  // a ch equal to open is never found
        {u"a)b,c", u',', u'(', u')', 0, 3}, // a close at depth 0 is just a unit
        {u"f(a,b", u',', u'(', u')', 0, -1},    {u"a,b", u',', u'(', u')', 3, -1},
    };
    i = 0;
    for (const OutRow& r : outs) {
        EXPECT_EQ(GuString(r.text).FindOutOf(r.ch, r.open, r.close, r.start), r.found) << "row " << i;
        ++i;
    }

    const GuString path(u"a/b/c"); // length 5
    // The search runs down from start, which is itself included: from 3 the slash at 3 is found,
    // from 2 the one at 1. A start of -1 or past the end means the end. The zero unit matches the
    // terminator at 5, so it is found only when the search begins there.
    struct RevRow {
        GWCHAR ch;
        int start;
        int found;
    } revs[] = {{u'/', -1, 3}, {u'/', 2, 1}, {u'/', 3, 3}, {u'/', 0, -1}, {u'/', 99, 3},
                {u'a', 0, 0},  {0, -1, 5},   {0, 5, 5},    {0, 2, -1},    {u'x', -1, -1}};
    i = 0;
    for (const RevRow& r : revs) {
        EXPECT_EQ(path.ReverseFind(r.ch, r.start), r.found) << "row " << i;
        ++i;
    }
}

TEST(GuStringExtract, LeftRightMid)
{
    const GuString s(u"abcde");
    struct Row {
        // Lambdas without captures convert to this pointer type, which lets one table hold calls
        // to different overloads. For Mid a count of 0 means the rest of the text, whereas Left
        // and Right with 0 give an empty string. A negative first position becomes 0 and leaves
        // the count alone, so Mid(-1, 2) is "ab".
        GuString (*cut)(const GuString&);
        std::u16string expected;
    } rows[] = {
        {[](const GuString& t) { return t.Mid(3); }, u"de"},
        {[](const GuString& t) { return t.Mid(5); }, u""},
        {[](const GuString& t) { return t.Mid(7); }, u""},
        {[](const GuString& t) { return t.Mid(-2); }, u"abcde"},
        {[](const GuString& t) { return t.Mid(1, 0); }, u"bcde"},
        {[](const GuString& t) { return t.Mid(4, 10); }, u"e"},
        {[](const GuString& t) { return t.Mid(1, 2); }, u"bc"},
        {[](const GuString& t) { return t.Mid(-1, 2); }, u"ab"},
        {[](const GuString& t) { return t.Right(0); }, u""},
        {[](const GuString& t) { return t.Right(2); }, u"de"},
        {[](const GuString& t) { return t.Right(10); }, u"abcde"},
        {[](const GuString& t) { return t.Left(0); }, u""},
        {[](const GuString& t) { return t.Left(2); }, u"ab"},
        {[](const GuString& t) { return t.Left(10); }, u"abcde"},
    };
    int i = 0;
    for (const Row& r : rows) {
        EXPECT_EQ(Text(r.cut(s)), r.expected) << "row " << i;
        ++i;
    }
    GuString out(u"old");
    // This form writes into its first argument and returns the length of the result. A position
    // past the end still overwrites the output, with the empty text.
    EXPECT_EQ(s.Mid(out, 1, 3), 3);
    EXPECT_EQ(Text(out), u"bcd");
    EXPECT_EQ(s.Mid(out, 9, 1), 0);
    EXPECT_EQ(Text(out), u"");
    // Into itself.
    GuString self(u"abcde");
    // Source and output are the same object, so the text must not be cleared or overwritten before
    // its units from 2 on have been taken.
    EXPECT_EQ(self.Mid(self, 2, 0), 3);
    EXPECT_EQ(Text(self), u"cde");
}

TEST(GuStringExtract, SuffixAndPrefix)
{
    struct Row {
        const GWCHAR* text;
        const GWCHAR* affix;
        // Selects the call: Left removes a suffix and keeps what is before it, Right removes a
        // prefix and keeps what is after it. A null or empty affix counts as present and removes
        // nothing.
        bool suffix; // Left(suffix, out) or Right(prefix, out)
        bool result;
        std::u16string out;
    } rows[] = {
        {u"name.txt", u".txt", true, true, u"name"},
        {u"name.txt", u"name.txt", true, true, u""},
        {u"name.txt", u".doc", true, false, u"name.txt"},
        {u"name.txt", nullptr, true, true, u"name.txt"},
        {u"name.txt", u"", true, true, u"name.txt"},
        {u"a", u"longer", true, false, u"a"},
        {u"", u"x", true, false, u""},
        {u"c:\\dir", u"c:\\", false, true, u"dir"},
        {u"c:\\dir", u"c:\\dir", false, true, u""},
        {u"c:\\dir", u"d:", false, false, u"c:\\dir"},
        {u"c:\\dir", nullptr, false, true, u"c:\\dir"},
    };
    int i = 0;
    for (const Row& r : rows) {
        const GuString s(r.text);
        // The old content shows that the output is written on failure too: it then receives the
        // whole text.
        GuString out(u"previous");
        EXPECT_EQ(r.suffix ? s.Left(r.affix, out) : s.Right(r.affix, out), r.result) << "row " << i;
        EXPECT_EQ(Text(out), r.out) << "row " << i;
        // The output may be the string itself.
        GuString self(r.text);
        EXPECT_EQ(r.suffix ? self.Left(r.affix, self) : self.Right(r.affix, self), r.result) << "row " << i;
        EXPECT_EQ(Text(self), r.out) << "row " << i;
        ++i;
    }
}

TEST(GuStringExtract, SeparatorsAndLines)
{
    const GuString lines(u"one\r\ntwo\r\n");
    GuString line;
    // The position is both input and output: each call starts where the one before stopped. The
    // line end after "two" closes that line and starts no third, empty one.
    int pos = 0;
    ASSERT_TRUE(lines.ExtractLine(pos, line));
    EXPECT_EQ(Text(line), u"one");
    ASSERT_TRUE(lines.ExtractLine(pos, line));
    EXPECT_EQ(Text(line), u"two");
    EXPECT_EQ(pos, lines.GetLength());
    EXPECT_FALSE(lines.ExtractLine(pos, line));

    // The expected position is just past the separator, or the length when the text ran out. For
    // "a,,b" the pieces "a", "" and "b" leave it at 2, 3 and 4. A separator at the very end adds
    // no empty piece, so "a," gives one piece only.
    struct Step {
        std::u16string out;
        int pos;
    };
    struct Row {
        const GWCHAR* text;
        int pos;
        std::vector<Step> steps;
    } rows[] = {
        {u"a,,b", 0, {{u"a", 2}, {u"", 3}, {u"b", 4}}},
        {u"a,", 0, {{u"a", 2}}},
        {u",", 0, {{u"", 1}}},
        {u"abc", 0, {{u"abc", 3}}},
        {u"ab,c", 1, {{u"b", 3}, {u"c", 4}}},
        {u"ab,c", -5, {{u"ab", 3}, {u"c", 4}}}, // a negative position starts at the text
        {u"", 0, {}},
    };
    int i = 0;
    for (const Row& r : rows) {
        const GuString s(r.text);
        GuString out;
        int p = r.pos;
        for (size_t k = 0; k < r.steps.size(); ++k) {
            // Later steps continue from the position this call leaves, so a failure here ends the
            // test.
            ASSERT_TRUE(s.ExtractBySeparator(p, u',', out)) << "row " << i << " step " << k;
            EXPECT_EQ(Text(out), r.steps[k].out) << "row " << i << " step " << k;
            EXPECT_EQ(p, r.steps[k].pos) << "row " << i << " step " << k;
        }
        // One call more than the listed steps must fail, which proves that no piece is left over;
        // for the empty text it is the first call.
        EXPECT_FALSE(s.ExtractBySeparator(p, u',', out)) << "row " << i;
        ++i;
    }
}

TEST(GuStringExtract, Words)
{
    // Quotes protect separators but stay in the word: x="1,2" comes out whole. With null
    // separators the text splits at spaces, while an empty set does not split it at all. As with
    // single separators, an ending one adds no empty word, so ",," gives two words, not three.
    struct Row {
        const GWCHAR* text;
        const GWCHAR* separators;
        GWCHAR quote;
        bool skipEmpty;
        std::vector<std::u16string> words;
    } rows[] = {
        {u"a,,b", u",", 0, false, {u"a", u"", u"b"}},
        {u",a", u",", 0, false, {u"", u"a"}},
        {u"a,", u",", 0, false, {u"a"}},
        {u"a,,b", u",", 0, true, {u"a", u"b"}},
        {u",,", u",", 0, false, {u"", u""}},
        {u"one  two", nullptr, 0, true, {u"one", u"two"}},
        {u"a \"b c\" d", u" ", u'"', true, {u"a", u"\"b c\"", u"d"}},
        {u"x=\"1,2\",y", u",", u'"', false, {u"x=\"1,2\"", u"y"}},
        {u"a b", u"", 0, false, {u"a b"}},
        {u"a;b,c", u",;", 0, false, {u"a", u"b", u"c"}},
        {u"", u",", 0, false, {}},
    };
    int i = 0;
    for (const Row& r : rows) {
        const GuString s(r.text);
        GuObjectArrayTempl<GuString> objects;
        // The stale element must be gone afterwards: both array types are emptied before they are
        // filled, or the sizes below would be one too large.
        objects.Add(GuString(u"stale"));
        EXPECT_EQ(s.ExtractWords(objects, r.separators, r.quote, r.skipEmpty), r.words.size()) << "row " << i;
        GuTemplateArray<GuString, GuCRTAllocator> values;
        values.Add(GuString(u"stale"));
        EXPECT_EQ(s.ExtractWords(values, r.separators, r.quote, r.skipEmpty), r.words.size()) << "row " << i;
        // The sizes are asserted before the loop because it indexes both arrays up to the expected
        // number of words.
        ASSERT_EQ(objects.GetSize(), r.words.size()) << "row " << i;
        ASSERT_EQ(values.GetSize(), r.words.size()) << "row " << i;
        for (size_t k = 0; k < r.words.size(); ++k) {
            EXPECT_EQ(Text(objects[k]), r.words[k]) << "row " << i << " word " << k;
            EXPECT_EQ(Text(values[k]), r.words[k]) << "row " << i << " word " << k;
        }
        ++i;
    }
}

TEST(GuStringEdit, InsertAndDelete)
{
    struct Row {
        const GWCHAR* text;
        // Each row edits a fresh string. An insert position outside the text, such as 99 or -1,
        // means the end; a negative delete position means the beginning. A null or empty text, or
        // a zero unit, inserts nothing.
        void (*edit)(GuString&);
        std::u16string expected;
    } rows[] = {
        {u"abc", [](GuString& s) { s.Insert(99, u"xy"); }, u"abcxy"},
        {u"abc", [](GuString& s) { s.Insert(-1, u"x"); }, u"abcx"},
        {u"abc", [](GuString& s) { s.Insert(0, u"x"); }, u"xabc"},
        {u"abc", [](GuString& s) { s.Insert(3, u"x"); }, u"abcx"},
        {u"abc", [](GuString& s) { s.Insert(1, static_cast<const GWCHAR*>(nullptr)); }, u"abc"},
        {u"abc", [](GuString& s) { s.Insert(1, u""); }, u"abc"},
        {u"abc", [](GuString& s) { s.Insert(1, u'Z'); }, u"aZbc"},
        {u"abc", [](GuString& s) { s.Insert(1, GWCHAR(0)); }, u"abc"},
        {u"", [](GuString& s) { s.Insert(0, u"new"); }, u"new"},
        {u"", [](GuString& s) { s.Insert(5, u'x'); }, u"x"},
        // The inserted text may be the string's own, with or without growth.
        {u"abc", [](GuString& s) { s.Insert(1, s); }, u"aabcbc"},
        {u"abc",
         [](GuString& s) {
             // This makes room beforehand, so the insert can work within the block, where moving
             // the tail also moves part of the text being inserted. The result must still be "a" +
             // "abc" + "bc".
             s.GetBuffer(100);
             s.ReleaseBuffer();
             s.Insert(1, s);
         },
         u"aabcbc"},
        {u"",
         [](GuString& s) {
             // The assigned block has no spare room, so the insert has to grow it while its source
             // still lies in the old block.
             s = u"abc";
             s.Insert(1, s);
         },
         u"aabcbc"}, // an exact block grows
        {u"abcdef", [](GuString& s) { s.Insert(0, static_cast<const GWCHAR*>(s) + 3); }, u"defabcdef"},
        {u"ab", [](GuString& s) { s.Delete(-3, 2); }, u""},
        {u"abcd", [](GuString& s) { s.Delete(1, 10); }, u"a"},
        {u"abcd", [](GuString& s) { s.Delete(1, 0); }, u"abcd"},
        {u"abcd", [](GuString& s) { s.Delete(4, 1); }, u"abcd"},
        {u"abcd", [](GuString& s) { s.Delete(1); }, u"acd"},
        {u"", [](GuString& s) { s.Delete(0, 1); }, u""},
    };
    int i = 0;
    for (const Row& r : rows) {
        GuString s(r.text);
        r.edit(s);
        EXPECT_EQ(Text(s), r.expected) << "row " << i;
        // The terminator must stand at the new length after each edit, since the text is also read
        // through a plain pointer.
        EXPECT_EQ(static_cast<const GWCHAR*>(s)[s.GetLength()], 0) << "row " << i;
        ++i;
    }
    GuString s(u"abcd");
    // Delete returns the length that remains: "abcd" without "bc" leaves 2. The next call starts
    // past the end, removes nothing and returns 2 again.
    EXPECT_EQ(s.Delete(1, 2), 2);
    EXPECT_EQ(s.Delete(5, 2), 2);
    // Insertion grows by the growth rule.
    GuString g;
    g = u"12345678"; // an exact block: capacity 9
    ASSERT_EQ(g.GetBufferSize(), 9);
    g.Insert(0, u"ab");
    EXPECT_EQ(Text(g), u"ab12345678");
    // The new text needs 10 units and a terminator, 11 in all; the larger block leaves spare room
    // for further inserts.
    EXPECT_EQ(g.GetBufferSize(), 21);
}

TEST(GuStringEdit, RemoveSupprAndCharacterReplace)
{
    GuString s(u"banana");
    // Remove returns how many units it took out, three here, not the new length. Asked for the
    // zero unit it finds none, so the terminator does not count as text.
    EXPECT_EQ(s.Remove(u'a'), 3);
    EXPECT_EQ(Text(s), u"bnn");
    EXPECT_EQ(s.Remove(0), 0);
    EXPECT_EQ(s.Remove(u'x'), 0);

    GuString list(u"a,b;c,");
    // The argument is a set of units to drop wherever they occur. The string is edited in place,
    // and a null set leaves it alone.
    EXPECT_EQ(std::u16string(list.SupprChars(u",;")), u"abc");
    EXPECT_EQ(list.GetLength(), 3);
    list.SupprChars(nullptr);
    EXPECT_EQ(Text(list), u"abc");

    GuString b(u"banana");
    // A zero replacement removes the matching units instead of writing zeros, which would end the
    // text early: the length drops from 6 to 3.
    b.Replace(u'a', GWCHAR(0));
    EXPECT_EQ(Text(b), u"bnn");
    EXPECT_EQ(b.GetLength(), 3);
    GuString o(u"banana");
    EXPECT_EQ(std::u16string(o.Replace(u'a', u'o')), u"bonono");
    // A zero as the unit to look for matches nothing; replacing the terminator would leave the
    // text without an end.
    o.Replace(GWCHAR(0), u'x');
    EXPECT_EQ(Text(o), u"bonono");
    GuString empty;
    empty.Replace(u'a', u'b');
    EXPECT_EQ(Text(empty), u"");
}

TEST(GuStringEdit, ReplaceTexts)
{
    struct Row {
        // Inserted text is not searched again: "abab" with "ab" replaced by "abab" becomes eight
        // units and stops there. A null or empty searched text changes nothing, and a null
        // replacement deletes the matches.
        const GWCHAR* text;
        const GWCHAR* from;
        const GWCHAR* to;
        std::u16string expected;
    } rows[] = {
        {u"banana", u"a", u"", u"bnn"},
        {u"aaa", u"aa", u"b", u"ba"}, // occurrences do not overlap
        {u"abc", u"", u"x", u"abc"},
        {u"abc", nullptr, u"x", u"abc"},
        {u"abc", u"b", nullptr, u"ac"},
        {u"abc", u"abc", u"", u""},
        {u"a.b.c", u".", u"::", u"a::b::c"},
        {u"xyz", u"q", u"w", u"xyz"},
        {u"abab", u"ab", u"abab", u"abababab"},
        {u"hello", u"hello world", u"x", u"hello"},
        {u"aXbXc", u"X", u"Y", u"aYbYc"},
        {u"start mid end", u"start", u"S", u"S mid end"},
        {u"start mid end", u"end", u"ENDING", u"start mid ENDING"},
        {u"", u"a", u"b", u""},
    };
    int i = 0;
    for (const Row& r : rows) {
        GuString s(r.text);
        // The result is non-null also when nothing was replaced, so it does not tell whether there
        // was a match.
        EXPECT_NE(s.Replace(r.from, r.to), nullptr) << "row " << i;
        EXPECT_EQ(Text(s), r.expected) << "row " << i;
        EXPECT_EQ(static_cast<const GWCHAR*>(s)[s.GetLength()], 0) << "row " << i;
        ++i;
    }

    // Beyond the 16 positions held on the stack, growing and shrinking.
    std::u16string many;
    // Each round adds "ab" and 0 to 6 dashes, 4997 units in all. That gives 1000 matches for "a",
    // 857 for "b-" and 2997 for "-", at uneven distances.
    for (int k = 0; k < 1000; ++k)
        many += u"ab" + std::u16string(size_t(k % 7), u'-');
    struct Long {
        std::u16string from, to;
    } longs[] = {{u"a", u"xyz"}, {u"ab", u""}, {u"b-", u"B"}, {u"-", u"--"}, {u"ab", u"cd"}};
    i = 0;
    for (const Long& r : longs) {
        GuString s(many.c_str());
        ASSERT_NE(s.Replace(r.from.c_str(), r.to.c_str()), nullptr) << "row " << i;
        // The expected text comes from the standard library helper, since it is too long to write
        // out.
        EXPECT_EQ(Text(s), Replaced(many, r.from, r.to)) << "row " << i;
        ++i;
    }

    // The replacement may be the string's own text, with or without growth.
    GuString self(u"a-b");
    self.Replace(u"-", self);
    EXPECT_EQ(Text(self), u"aa-bb");
    GuString exact;
    exact = u"a-b-c";
    // Both dashes must receive the text as it was before the call: "a" + "a-b-c" + "b" + "a-b-c" +
    // "c". Reading the half-edited string for the second one would give something else.
    exact.Replace(u"-", exact);
    EXPECT_EQ(Text(exact), u"aa-b-cba-b-cc");
    GuString roomy(u"a-b");
    roomy.GetBuffer(100);
    roomy.ReleaseBuffer();
    // The replacement points into the string itself and reads "-b". With room in the block the
    // edit can happen in place, yet the source must keep its old content: "a" + "-b" + "b".
    roomy.Replace(u"-", static_cast<const GWCHAR*>(roomy) + 1);
    EXPECT_EQ(Text(roomy), u"a-bb");
}

TEST(GuStringEdit, SetAt)
{
    GuString s(u"abcde");
    s.SetAt(0, u'X');
    EXPECT_EQ(Text(s), u"Xbcde");
    // Only positions inside the text can be set: 5 is the terminator and -1 lies before the
    // block's text, and both calls leave the string as it is.
    s.SetAt(5, u'y');
    s.SetAt(-1, u'y');
    EXPECT_EQ(Text(s), u"Xbcde");
    // Setting a zero cuts the text there and the stored length follows, from 5 to 2, unlike
    // Replace, where a zero closes the gap.
    s.SetAt(2, 0);
    EXPECT_EQ(s.GetLength(), 2);
    EXPECT_EQ(Text(s), u"Xb");
}

TEST(GuStringEdit, LineEnds)
{
    // The DOS form puts a carriage return before a line feed only where none stands yet, so "\r\n"
    // is not doubled. The first text grows from 7 units to 9 that way, and its Unix form has 6.
    struct Row {
        std::u16string text;
        std::u16string dos;
        std::u16string unix;
    } rows[] = {
        {u"a\nb\r\nc\n", u"a\r\nb\r\nc\r\n", u"a\nb\nc\n"},
        {u"\n", u"\r\n", u"\n"},
        {u"\n\n", u"\r\n\r\n", u"\n\n"},
        {u"\r\n", u"\r\n", u"\n"},
        {u"abc", u"abc", u"abc"},
        {u"", u"", u""},
        // Every carriage return goes, also one that ends no line.
        {u"\r\r\r", u"\r\r\r", u""},
        {u"a\rb", u"a\rb", u"ab"},
        {u"\r\r\n", u"\r\r\n", u"\n"},
        {u"a\r", u"a\r", u"a"},
    };
    int i = 0;
    for (const Row& r : rows) {
        GuString dos(r.text.c_str());
        EXPECT_EQ(std::u16string(dos.ConvertToDos()), r.dos) << "row " << i;
        EXPECT_EQ(dos.GetLength(), int(r.dos.size())) << "row " << i;
        // A block that already has room is updated the same way.
        GuString roomy(r.text.c_str());
        // Spare room lets the conversion work in place, where the growing text could overwrite
        // units not yet read.
        roomy.GetBuffer(64);
        roomy.ReleaseBuffer();
        roomy.ConvertToDos();
        EXPECT_EQ(Text(roomy), r.dos) << "row " << i;
        GuString unix(r.text.c_str());
        EXPECT_EQ(std::u16string(unix.ConvertToUnix()), r.unix) << "row " << i;
        EXPECT_EQ(unix.GetLength(), int(r.unix.size())) << "row " << i;
        ++i;
    }
}

TEST(GuStringEdit, CaseAndReverse)
{
    // The two accented letters, upper and lower case of one another, must come through both
    // conversions unchanged, as only ASCII letters are mapped.
    GuString s(u"AbC_xY\u00C9\u00E9");
    EXPECT_EQ(Text(s.MakeLower()), u"abc_xy\u00C9\u00E9");
    EXPECT_EQ(Text(s.MakeUpper()), u"ABC_XY\u00C9\u00E9");

    // Units are reversed but a pair keeps its inner order: a, D83D, DE00, b becomes b, D83D, DE00,
    // a. A plain unit reversal would put the low surrogate first and break the character.
    struct Row {
        std::u16string text;
        std::u16string reversed;
    } rows[] = {
        {u"abc", u"cba"},
        {u"", u""},
        {u"a", u"a"},
        // Mended: a surrogate pair stays one character.
        {u"a\U0001F600b", u"b\U0001F600a"},
        {u"\U0001F600\U00010000", u"\U00010000\U0001F600"},
        {u"x\xD800y", u"y\xD800x"}, // a lone surrogate is one unit
    };
    int i = 0;
    for (const Row& r : rows) {
        GuString t(r.text.c_str());
        EXPECT_EQ(Text(t.MakeReverse()), r.reversed) << "row " << i;
        ++i;
    }
}
