// Character-string utilities: splits, the command line, case-blind
// comparison, wildcards and in-place changes.
#include "duvuro/gustrutl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "duvuro/gumem.h"

namespace {

// The cast through unsigned char keeps bytes above 0x7F positive: "\xE9" becomes U+00E9, where a
// signed char would sign-extend to 0xFFE9. That is what lets one narrow table drive both the A and
// the W functions with the same expected results.
std::u16string Wide(const std::string& s)
{
    std::u16string w;
    for (unsigned char c : s)
        w += GWCHAR(c);
    return w;
}

// The items a split returned, each read to its terminator; the array freed.
std::vector<std::u16string> Items(GWCHAR** items, int count)
{
    // Each push_back copies up to the terminator, so the result no longer depends on the array or
    // on the text that was split.
    std::vector<std::u16string> r;
    for (int i = 0; i < count; ++i)
        r.push_back(items[i]);
    // One free releases the whole result; the items are not freed one by one.
    GuMemFree(items);
    return r;
}

typedef std::vector<std::u16string> Words;

} // namespace

TEST(GuStrSplitWithNULL, InPlace)
{
    // The texts are built with an explicit length because they hold terminators inside, where the
    // plain constructor would stop at the first one. With "a;;b" both separators become
    // terminators whatever keepEmpty says; the flag only decides whether the empty item between
    // them is listed.
    struct Row {
        std::u16string text; // with its terminators
        GWCHAR sep, end;
        bool keepEmpty;
        Words items;
        std::u16string after;
    } rows[] = {
        {std::u16string(u"a;;b\0", 5), u';', 0, false, {u"a", u"b"}, std::u16string(u"a\0\0b\0", 5)},
        {std::u16string(u"a;;b\0", 5), u';', 0, true, {u"a", u"", u"b"}, std::u16string(u"a\0\0b\0", 5)},
        {std::u16string(u";a;\0", 4), u';', 0, true, {u"", u"a", u""}, std::u16string(u"\0a\0\0", 4)},
        // The last item ends at the end character, which stays.
        {std::u16string(u"a;b#c;d\0", 8), u';', u'#', false, {u"a", u"b#c;d"}, std::u16string(u"a\0b#c;d\0", 8)},
        // Mended: a missing end character ends the walk at the terminator.
        {std::u16string(u"a;b\0;x\0", 7), u';', u'#', false, {u"a", u"b"}, std::u16string(u"a\0b\0;x\0", 7)},
        {std::u16string(u"a\0b\0\0", 5), 0, 0, false, {u"a", u"b"}, std::u16string(u"a\0b\0\0", 5)},
        {std::u16string(u"a\0\0b\0#", 6), 0, u'#', true, {u"a", u"", u"b"}, std::u16string(u"a\0\0b\0#", 6)},
        {std::u16string(u"a\0\0b\0#", 6), 0, u'#', false, {u"a", u"b"}, std::u16string(u"a\0\0b\0#", 6)},
    };
    int i = 0;
    for (const Row& r : rows) {
        // The split writes terminators into its input, so each row works on a copy and the whole
        // buffer is then compared with what is expected.
        std::u16string text = r.text;
        GWCHAR** items = nullptr;
        const int n = GuStrSplitWithNULL(&text[0], r.sep, r.end, &items, r.keepEmpty);
        ASSERT_EQ(n, int(r.items.size())) << "row " << i;
        EXPECT_EQ(Items(items, n), r.items) << "row " << i;
        EXPECT_EQ(text, r.after) << "row " << i;
        ++i;
    }
    std::u16string seps = u";;;";
    // A non-null start value shows that the call itself stores null when there are no items. It is
    // only ever compared, never read through or freed.
    GWCHAR** items = reinterpret_cast<GWCHAR**>(&seps);
    EXPECT_EQ(GuStrSplitWithNULL(&seps[0], u';', 0, &items, false), 0);
    EXPECT_EQ(items, nullptr);
    // A null text differs from a text without items: the result is 0 in both cases, but here the
    // caller's pointer must stay as it was.
    GWCHAR** untouched = reinterpret_cast<GWCHAR**>(&seps);
    EXPECT_EQ(GuStrSplitWithNULL(nullptr, u';', 0, &untouched, false), 0);
    EXPECT_EQ(untouched, reinterpret_cast<GWCHAR**>(&seps));
    EXPECT_EQ(GuStrSplitWithNULL(&seps[0], u';', 0, nullptr, false), 0);
}

TEST(GuStrSplit, StartsWithoutChangingTheText)
{
    // Nothing is cut, so each item reads from its start to the end of the text. In "a;b;;c" the
    // separator at index 1 starts an item at 2 and the one at 3 starts an item at 4; the separator
    // at 4 is already that item's first unit and starts nothing, which gives ";c". When the
    // separator is the terminator itself, empty items between others are skipped.
    struct Row {
        std::u16string text;
        GWCHAR sep, end;
        Words items;
    } rows[] = {
        // A separator right after a separator belongs to the next item.
        {std::u16string(u"a;b;;c\0", 7), u';', 0, {u"a;b;;c", u"b;;c", u";c"}},
        {std::u16string(u";a\0", 3), u';', 0, {u";a"}}, // the first unit is never a separator
        {std::u16string(u"a;\0", 3), u';', 0, {u"a;", u""}},
        {std::u16string(u"a;b#c;d\0", 8), u';', u'#', {u"a;b#c;d", u"b#c;d"}},
        {std::u16string(u"a;;\0x;y\0", 8), u';', u'#', {u"a;;", u";"}}, // mended: stops at the terminator
        {std::u16string(u"\0", 1), u';', 0, {u""}},
        {std::u16string(u"a\0b\0\0", 5), 0, 0, {u"a", u"b"}},
        {std::u16string(u"a\0\0b\0#", 6), 0, u'#', {u"a", u"b"}},
        {std::u16string(u"\0\0", 2), 0, 0, {u""}},
    };
    int i = 0;
    for (const Row& r : rows) {
        std::u16string text = r.text;
        GWCHAR** items = nullptr;
        const int n = GuStrSplit(&text[0], r.sep, r.end, &items);
        ASSERT_EQ(n, int(r.items.size())) << "row " << i;
        EXPECT_EQ(Items(items, n), r.items) << "row " << i;
        EXPECT_EQ(text, r.text) << "row " << i;
        ++i;
    }
    GWCHAR** items = nullptr;
    EXPECT_EQ(GuStrSplit(nullptr, u';', 0, &items), 0);
}

TEST(GuStrSplitCommandLine, Arguments)
{
    // Either kind of quote groups words and is dropped from the argument, and an empty pair still
    // counts as one. An unclosed quote runs to the end of the line. Spaces, tabs and a colon in
    // front of an argument are skipped.
    struct Row {
        std::u16string line;
        Words args;
    } rows[] = {
        {u"one \"two three\" four", {u"one", u"two three", u"four"}},
        {u"'x y' z", {u"x y", u"z"}},
        {u"\"\" x", {u"", u"x"}},
        {u"a\tb c", {u"a\tb", u"c"}}, // a tab does not end an argument
        {u"  \t lead", {u"lead"}},
        {u"a :b", {u"a", u"b"}},
        {u"x  ", {u"x"}},
        {u"\"unclosed arg", {u"unclosed arg"}},
        {u"1 2 3 4 5 6 7 8 9 10 11 12", {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11", u"12"}},
        {u"   ", {}},
        {u"", {}},
    };
    int i = 0;
    for (const Row& r : rows) {
        std::u16string line = r.line;
        GWCHAR** args = reinterpret_cast<GWCHAR**>(&line);
        const int n = GuStrSplitCommandLine(&line[0], &args);
        ASSERT_EQ(n, int(r.args.size())) << "row " << i;
        // No arguments means no array, so there is nothing to free and the pointer set above must
        // have been cleared.
        if (n == 0)
            EXPECT_EQ(args, nullptr) << "row " << i;
        else
            EXPECT_EQ(Items(args, n), r.args) << "row " << i;
        ++i;
    }
    // Unlike GuStrSplitWithNULL, a null input here does clear the caller's pointer.
    GWCHAR** args = reinterpret_cast<GWCHAR**>(&rows[0]);
    EXPECT_EQ(GuStrSplitCommandLine(nullptr, &args), 0);
    EXPECT_EQ(args, nullptr);
    std::u16string line = u"a";
    EXPECT_EQ(GuStrSplitCommandLine(&line[0], nullptr), 0);
}

TEST(GuStricmp, AsciiCaseBlindByRawCodes)
{
    // Results are exactly -1, 0 or 1, not a difference of codes. In "A[" against "a{" the letters
    // fold together, then 0x5B sorts before 0x7B; those two differ by 0x20 just as letter cases
    // do, so folding by that bit alone would wrongly give 0.
    struct Row {
        const char* a;
        const char* b;
        int result;
    } rows[] = {
        {"abc", "ABC", 0},
        {"", "", 0},
        // Kept: different letters order by their raw codes, so "a" > "B"
        // while "A" < "b" - no consistent case-blind order.
        {"a", "B", 1},
        {"A", "b", -1},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"\xE9", "\xC9", 1}, // no folding beyond ASCII
        {"a", "\x80", -1},   // bytes compare unsigned
        {"[", "a", -1},
        {"A[", "a{", -1},
    };
    int i = 0;
    for (const Row& r : rows) {
        EXPECT_EQ(GuStricmpA(r.a, r.b), r.result) << "row " << i;
        EXPECT_EQ(GuStricmpW(Wide(r.a).c_str(), Wide(r.b).c_str()), r.result) << "row " << i;
        ++i;
    }
    // Null on either side, or on both, gives -1, so swapping the arguments does not flip the sign
    // and two nulls are not equal.
    EXPECT_EQ(GuStricmpA(nullptr, "a"), -1);
    EXPECT_EQ(GuStricmpA("a", nullptr), -1);
    EXPECT_EQ(GuStricmpW(nullptr, nullptr), -1);
}

TEST(GuStringWildcard, Contains)
{
    // A limit of 0 means the whole text. In "file?.log" the wildcard is at index 4, so a limit of
    // 4 misses it and 5 finds it; a limit past the end stops at the terminator.
    struct Row {
        const char* text;
        size_t n;
        bool result;
    } rows[] = {{"file?.log", 0, true}, {"file?.log", 4, false}, {"file?.log", 5, true}, {"*", 0, true},
                {"abc", 10, false},     {"", 0, false},          {nullptr, 0, false}};
    int i = 0;
    for (const Row& r : rows) {
        EXPECT_EQ(GuStringContainsWildcardA(r.text, r.n), r.result) << "row " << i;
        // A string cannot be built from null, so the null row goes around Wide and still reaches
        // the wide function as null.
        const std::u16string w = r.text ? Wide(r.text) : std::u16string();
        EXPECT_EQ(GuStringContainsWildcardW(r.text ? w.c_str() : nullptr, r.n), r.result) << "row " << i;
        ++i;
    }
}

TEST(GuStringWildcard, Match)
{
    // The pattern must cover the whole text. For "a*b" on "abxb" the star cannot stop at the first
    // b, since "xb" would be left over; it has to take "bx". Case folding is ASCII only, so \xC9
    // does not match \xE9.
    struct Row {
        const char* pattern;
        const char* text;
        bool exact;
        bool caseBlind;
    } rows[] = {
        {"*.txt", "notes.txt", true, true},
        {"a?c", "ac", false, false},
        {"a?c", "abc", true, true},
        {"*", "", true, true},
        {"", "", true, true},
        {"", "a", false, false},
        {"?", "", false, false},
        {"*.TXT", "notes.txt", false, true},
        {"a*b*c", "aXbYc", true, true},
        {"a*", "a", true, true},
        {"*a", "ba", true, true},
        {"*ab*", "xaab", true, true},
        {"a*b", "abx", false, false},
        {"a*b", "abxb", true, true},
        {"**", "x", true, true},
        {"*?*?", "ab", true, true},
        {"*?*?", "a", false, false},
        {"*x*y*z", "axbycyz", true, true},
        {"[a]", "[a]", true, true}, // no character classes
        {"\xC9*", "\xE9t\xE9", false, false},
    };
    int i = 0;
    for (const Row& r : rows) {
        const std::u16string p = Wide(r.pattern), t = Wide(r.text);
        EXPECT_EQ(GuStringMatchStringA(r.pattern, r.text), r.exact) << "row " << i;
        EXPECT_EQ(GuStringMatchStringW(p.c_str(), t.c_str()), r.exact) << "row " << i;
        EXPECT_EQ(GuStringMatchStringiA(r.pattern, r.text), r.caseBlind) << "row " << i;
        EXPECT_EQ(GuStringMatchStringiW(p.c_str(), t.c_str()), r.caseBlind) << "row " << i;
        ++i;
    }
    EXPECT_FALSE(GuStringMatchStringA(nullptr, "a"));
    EXPECT_FALSE(GuStringMatchStringW(u"*", nullptr));
    EXPECT_FALSE(GuStringMatchStringiW(nullptr, u""));

    // A pattern that makes a backtracking matcher try every split.
    const std::string many(5000, 'a');
    // The first a is fixed, but the seven later ones can be placed among 5000 letters in more than
    // 10^22 ways, so trying them all would never finish. The missing b forces a full failure, and
    // adding it must turn the same search into a match.
    const char* stars = "a*a*a*a*a*a*a*a*b";
    EXPECT_FALSE(GuStringMatchStringA(stars, many.c_str()));
    EXPECT_TRUE(GuStringMatchStringA(stars, (many + "b").c_str()));
    EXPECT_FALSE(GuStringMatchStringiW(Wide(stars).c_str(), Wide(many).c_str()));
    EXPECT_TRUE(GuStringMatchStringiW(Wide("A*A*A*A*A*A*A*A*B").c_str(), Wide(many + "b").c_str()));
}

TEST(GuStrArrayFind, SearchAndClamping)
{
    // The null entry checks that the search passes over it: "def" behind it is still found at
    // index 3.
    const GWCHAR* array[] = {u"abc", u"ABC", nullptr, u"def"};
    // A negative start counts as 0, while a start past the end or a negative count finds nothing.
    // The result is an index into the whole array, not an offset from start.
    struct Row {
        const GWCHAR* text;
        bool caseSensitive;
        int start;
        int count;
        int found;
    } rows[] = {
        {u"ABC", true, 0, 4, 1},   {u"ABC", false, 0, 4, 0},  {u"abc", false, 1, 4, 1}, {u"abc", true, 1, 4, -1},
        {u"def", true, -5, 4, 3},  {u"def", true, 9, 4, -1},  {u"def", true, 0, 3, -1}, {u"xyz", false, 0, 4, -1},
        {u"abc", true, 0, -1, -1}, {nullptr, true, 0, 4, -1},
    };
    int i = 0;
    for (const Row& r : rows) {
        EXPECT_EQ(GuStrArrayFind(array, r.count, r.text, r.caseSensitive, r.start), r.found) << "row " << i;
        ++i;
    }
    EXPECT_EQ(GuStrArrayFind(nullptr, 4, u"abc", true, 0), -1);
}

TEST(GuStrInPlace, CaseFillAndReverse)
{
    // Plain function pointers let one table hold all the functions; the fills need more arguments,
    // so lambdas without captures, which convert to such pointers, supply them. A fill count
    // beyond the text ends at the terminator: "ab" with 10 gives "xx".
    struct Row {
        const char* what;
        std::string text;
        char* (*narrow)(char*);
        GWCHAR* (*wide)(GWCHAR*);
        std::string result;
    } rows[] = {
        {"lower", "ABC_xyz\xC9", GuStrlwrA, GuStrlwrW, "abc_xyz\xC9"},
        {"upper", "abc_XYZ\xE9", GuStruprA, GuStruprW, "ABC_XYZ\xE9"},
        {"fill 3", "abcdef", [](char* s) { return GuStrnsetA(s, 'x', 3); },
         [](GWCHAR* s) { return GuStrnsetW(s, 'x', 3); }, "xxxdef"},
        {"fill past the end", "ab", [](char* s) { return GuStrnsetA(s, 'x', 10); },
         [](GWCHAR* s) { return GuStrnsetW(s, 'x', 10); }, "xx"},
        {"reverse", "abc", GuStrrevA, GuStrrevW, "cba"},
        {"reverse even", "abcd", GuStrrevA, GuStrrevW, "dcba"},
        {"reverse empty", "", GuStrrevA, GuStrrevW, ""},
    };
    int i = 0;
    for (const Row& r : rows) {
        std::string narrow = r.text;
        // Each function returns the pointer it was given. For the empty text &narrow[0] is the
        // terminator, still a valid address.
        EXPECT_EQ(r.narrow(&narrow[0]), &narrow[0]) << "row " << i << ": " << r.what;
        EXPECT_EQ(narrow, r.result) << "row " << i << ": " << r.what;
        std::u16string wide = Wide(r.text);
        EXPECT_EQ(r.wide(&wide[0]), &wide[0]) << "row " << i << ": " << r.what;
        EXPECT_EQ(wide, Wide(r.result)) << "row " << i << ": " << r.what;
        ++i;
    }
    EXPECT_EQ(GuStrlwrA(nullptr), nullptr);
    EXPECT_EQ(GuStruprW(nullptr), nullptr);
    EXPECT_EQ(GuStrnsetA(nullptr, 'x', 1), nullptr);
    EXPECT_EQ(GuStrrevW(nullptr), nullptr);
}
