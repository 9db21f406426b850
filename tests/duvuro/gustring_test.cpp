// GuString storage: layout, growth, narrow decoding, copies, the buffer
// protocol, appending, comparison and formatting.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "duvuro/gumem.h"
#include "duvuro/gupagealloc.h"
#include "duvuro/gustring.h"
#include "duvuro/os/guos.h"

namespace {

// The length comes from the string, not from a scan for zero, so an embedded zero and whatever
// follows it would show up in a comparison.
std::u16string Text(const GuString& s) { return std::u16string(static_cast<const GWCHAR*>(s), size_t(s.GetLength())); }

// Gives the tests the address that a default-constructed string points to. Comparing a string's
// own pointer with it tells whether that string owns a block or sits on the common empty record.
const GWCHAR* SharedChars()
{
    // Static, so the returned pointer does not belong to a string that is destroyed on return. It
    // has to stay unmodified, because a write through it would reach the record the other empty
    // strings point to.
    static GuString empty;
    return empty;
}

// Exposes the protected members whose rules the tests pin down.
class Probe : public GuString {
public:
    using GuString::GuString;
    using GuString::operator=;
    using GuString::AllocBuffer;
    using GuString::AllocCopy;
    using GuString::AllocExact;
    using GuString::AllocGrow;
    using GuString::AllocKeep;
};

} // namespace

// Pins the memory layout: the object holds nothing but a pointer to its first character, and
// length and capacity sit in the 8 bytes in front of that character. Code that steps back from the
// characters to the header, as the frees in NullCharacterPointer do, depends on it.
TEST(GuStringLayout, OnePointerBeforeTheHeader)
{
    static_assert(sizeof(GuString) == sizeof(void*), "the object is one pointer");
    GuString s(u"abc");
    const GWCHAR* chars = s;
    const GuString::StringDataStr* h = s.GetData();
    EXPECT_EQ(reinterpret_cast<const char*>(h) + 8, reinterpret_cast<const char*>(chars));
    EXPECT_EQ(h->length, 3);
    // Capacity counts the terminator's unit too. The uncounted text is measured with its
    // terminator, 3 + 1 = 4, and 4 x 4 + 4 + 1 gives 21.
    EXPECT_EQ(h->capacity, 21);
    EXPECT_EQ(chars[3], 0);
    // Reads the object's own bytes as a pointer, which shows that the character pointer is stored
    // directly and is the same one the conversion returns.
    EXPECT_EQ(*reinterpret_cast<const GWCHAR* const*>(&s), chars);
}

// n -> characters held, through GetBuffer on an empty string.
TEST(GuStringGrowth, DecimalRule)
{
    // The characters held are the next multiple of n's leading power of ten that is strictly
    // greater than n. For 4096 the power is 1000, so 4 goes up to 5 and 5000 are held; for 10 it
    // is 10, which gives 20 and not 10.
    struct Row {
        int n;
        int held;
    } rows[] = {{1, 2},     {5, 6},      {9, 10},      {10, 20},     {99, 100},    {100, 200},
                {123, 200}, {999, 1000}, {1000, 2000}, {1001, 2000}, {4096, 5000}, {123456, 200000}};
    int i = 0;
    for (const Row& r : rows) {
        GuString s;
        ASSERT_NE(s.GetBuffer(size_t(r.n)), nullptr) << "row " << i;
        // The buffer size includes one unit for the terminator, so it is taken off before
        // comparing with the rule: n = 123 gives a size of 201 and 200 characters held.
        EXPECT_EQ(s.GetBufferSize() - 1, r.held) << "row " << i;
        EXPECT_EQ(s.GetLength(), 0) << "row " << i; // an empty string stays empty
        ++i;
    }
    // GetBuffer grows only when n reaches the capacity.
    GuString s;
    // Starting from capacity 0, 5 rounds up to 6 characters and the terminator makes 7. The
    // request for 6 that follows is below 7 and changes nothing, while 10 is not below 7 and grows
    // the block to 20 + 1.
    s.GetBuffer(5);
    EXPECT_EQ(s.GetBufferSize(), 7);
    s.GetBuffer(6);
    EXPECT_EQ(s.GetBufferSize(), 7);
    s.GetBuffer(10);
    EXPECT_EQ(s.GetBufferSize(), 21);
    s.GetBuffer(123);
    EXPECT_EQ(s.GetBufferSize(), 201);
    s.GetBuffer(999);
    EXPECT_EQ(s.GetBufferSize(), 1001);
}

// Follows the growth rule through single appends and checks the whole text after each one, so a
// reallocation that dropped or damaged earlier characters fails at the step where it happens.
TEST(GuStringGrowth, AppendingOneCharacterReallocates)
{
    GuString s;
    std::u16string expected;
    std::vector<int> grownAt;
    int capacity = s.GetBufferSize();
    for (int i = 1; i <= 60; ++i) {
        const GWCHAR c = GWCHAR(u'a' + i % 26);
        s += c;
        expected += c;
        ASSERT_EQ(Text(s), expected);
        // A changed capacity is taken as the sign of a reallocation, and the length at which it
        // happened is recorded.
        if (s.GetBufferSize() != capacity) {
            grownAt.push_back(i);
            capacity = s.GetBufferSize();
        }
    }
    // The block grows when the new length reaches the capacity. Length 1 makes capacity 3, so
    // length 2 still fits and 3 grows it to 5; length 11 makes 21, which lasts until length 21
    // makes 31, and so on in steps of ten.
    EXPECT_EQ(grownAt, (std::vector<int>{1, 3, 5, 7, 9, 11, 21, 31, 41, 51}));
}

// Construction leaves spare room, about four times the text, while an assignment that doesn't fit
// makes a block of exactly the text and its terminator. An assignment that fits keeps the block it
// finds, so a string's capacity depends on its past and not just on its text.
TEST(GuStringStorage, CapacitiesAfterConstructionAndAssignment)
{
    GuString abc(u"abc");
    GuString copy(abc);
    GuString six(u"abc");
    // The six characters would fit the usual 21 units of a fresh string, but the expected capacity
    // is 7: the block was replaced by an exact one, as the row for this string shows.
    six = u"abcdef";
    GuString two(u"abc");
    two = u"ab";
    // Copy assignment from named strings (a temporary would be moved).
    const GuString xy(u"xy"), eight(u"abcdefgh");
    GuString twoFromString(u"abc");
    twoFromString = xy;
    GuString longerFromString(u"abc");
    longerFromString = eight;
    GuString emptied(u"abc");
    emptied.Empty();
    GuString narrow("abc");
    GuString counted(u"abcdef", 2);
    GuString repeated(u'x', 5);
    GuString number(2.5f);
    GuString latin1("caf\xE9");
    GuString none;

    // The rows refer to the strings above instead of copying them, since a copy would get a
    // capacity of its own and hide the one under test.
    struct Row {
        const char* what;
        const GuString& s;
        std::u16string text;
        int capacity;
    } rows[] = {
        {"default", none, u"", 0},
        {"wide abc: 4 x 4 + 4 + 1", abc, u"abc", 21},
        {"copy keeps the same rule", copy, u"abc", 21},
        {"a longer text: exact block", six, u"abcdef", 7},
        {"a shorter text: block kept", two, u"ab", 21},
        {"a shorter string: block kept", twoFromString, u"xy", 21},
        {"a longer string: exact block", longerFromString, u"abcdefgh", 9},
        {"Empty keeps the block", emptied, u"", 21},
        {"narrow abc", narrow, u"abc", 21},
        {"count 2: 4 x 2 + 4 + 1", counted, u"ab", 13},
        {"five x", repeated, u"xxxxx", 6},
        {"float in 16 columns", number, u"2.5", 21},
        {"narrow Latin-1 byte", latin1, u"caf\u00e9", 25},
    };
    int i = 0;
    for (const Row& r : rows) {
        EXPECT_EQ(Text(r.s), r.text) << "row " << i << ": " << r.what;
        EXPECT_EQ(r.s.GetBufferSize(), r.capacity) << "row " << i << ": " << r.what;
        // The terminator must follow the stored length in each case, the emptied string included,
        // because the character pointer is handed out as a zero-terminated text.
        EXPECT_EQ(static_cast<const GWCHAR*>(r.s)[r.s.GetLength()], 0) << "row " << i;
        ++i;
    }
    EXPECT_TRUE(emptied.IsEmpty());
}

// A string made empty from the start uses one common record of capacity 0 and allocates nothing. A
// string that is emptied later keeps its block, so being empty does not by itself mean being on
// the shared record.
TEST(GuStringStorage, EmptiesShareOneRecord)
{
    // This string is empty but still owns its block of 21 units. Copying it must look at the
    // length and go to the shared record, not reproduce the block.
    GuString owned(u"abc");
    owned.Empty();
    GuString a;
    GuString b(u"");
    GuString c("");
    GuString d(owned); // a copy of an empty text
    GuString e(a);
    GuString f(*a.GetData());
    GuString g(static_cast<const GWCHAR*>(nullptr));
    GuString h(u'x', 0);
    const GuString* rows[] = {&a, &b, &c, &d, &e, &f, &g, &h};
    int i = 0;
    for (const GuString* s : rows) {
        // Comparing addresses, not contents, is what proves sharing: two separate empty texts
        // would compare equal as texts.
        EXPECT_EQ(static_cast<const GWCHAR*>(*s), SharedChars()) << "row " << i;
        EXPECT_EQ(s->GetBufferSize(), 0) << "row " << i;
        EXPECT_EQ(s->GetLength(), 0) << "row " << i;
        ++i;
    }
    // Emptying, assigning and copying empty texts leave the record alone.
    a.Empty();
    a = u"";
    a = "";
    a = GuString();
    a = *GuString().GetData();
    // Both calls would normally store a length and a terminator. On the shared record they must
    // leave the string where it is, without allocating a block for zero characters.
    a.ReleaseBuffer(0);
    a.GetBufferSetLength(0);
    EXPECT_EQ(static_cast<const GWCHAR*>(a), SharedChars());
    // A stray write into the record would show in all strings that share it, so its first unit is
    // checked after the operations above.
    EXPECT_EQ(SharedChars()[0], 0);
    // The emptied string still points to its own block, which the capacity of 21 in the previous
    // test also shows.
    EXPECT_NE(static_cast<const GWCHAR*>(owned), SharedChars());

    // The other empty texts are records of their own.
    EXPECT_EQ(GetGWCHARNil()[0], 0);
    // Index -1 steps back by one header from the first character, so this nil text has a header of
    // its own with capacity 0, as a string's characters do.
    EXPECT_EQ(reinterpret_cast<const GuString::StringDataStr*>(GetGWCHARNil())[-1].capacity, 0);
    EXPECT_EQ(GetGuCharNil()[0], 0);
    EXPECT_EQ(GetGACHARNil()[0], 0);
    EXPECT_NE(GetGWCHARNil(), SharedChars());
    EXPECT_NE(GetGuCharNil(), SharedChars());
    EXPECT_NE(GetGuCharNil(), GetGWCHARNil());
}

// Each way of copying must give a block of its own, since strings are changed in place through
// GetBuffer and there is no later moment at which a shared block could be split.
TEST(GuStringStorage, CopiesAreDeep)
{
    GuString original(u"hello");
    GuString copied(original);
    GuString assigned;
    assigned = original;
    GuString fromHeader(*original.GetData());
    GuString headerAssigned(u"x");
    headerAssigned = *original.GetData();
    GuString sum = original + u"!";

    // A request for 0 characters is below the capacity, so this returns the present block and the
    // write changes the original in place. Copies that shared the block would now read "Jello" as
    // well.
    original.GetBuffer(0)[0] = u'J';
    EXPECT_EQ(Text(original), u"Jello");
    const GuString* rows[] = {&copied, &assigned, &fromHeader, &headerAssigned};
    int i = 0;
    for (const GuString* s : rows) {
        EXPECT_EQ(Text(*s), u"hello") << "row " << i;
        EXPECT_NE(static_cast<const GWCHAR*>(*s), static_cast<const GWCHAR*>(original)) << "row " << i;
        ++i;
    }
    EXPECT_EQ(Text(sum), u"hello!");

    GuString viaPointerText(u"abc");
    // The new text fits the block that is already there, so source and destination overlap by one
    // unit. The characters have to be read before they are overwritten.
    viaPointerText = static_cast<const GWCHAR*>(viaPointerText) + 1; // a text inside its own block
    EXPECT_EQ(Text(viaPointerText), u"bc");
    Probe probe(u"abcdef");
    // The first number is the start index and the second the count: three characters from index 2
    // of "abcdef" are "cde". The source text must survive until it has been copied, although the
    // destination is the same object. The new block is exact, 3 + 1 units.
    probe.AllocCopy(probe, 2, 3); // the destination is the source
    EXPECT_EQ(Text(probe), u"cde");
    EXPECT_EQ(probe.GetBufferSize(), 4);
}

// The steps build on each other: each call starts from the capacity and length the previous one
// left, so their order matters. The result tells whether the string has a block for a non-zero
// request; a size of zero or less gives false.
TEST(GuStringStorage, AllocBufferFlags)
{
    Probe s(u"abc");
    EXPECT_TRUE(s.AllocBuffer(5, Probe::AllocKeep)); // keep the content, exact
    EXPECT_EQ(Text(s), u"abc");
    EXPECT_EQ(s.GetBufferSize(), 6);
    // The request of 4 is below the capacity of 6, so the length stays 3 and is not set to 4. The
    // exact request for 6 below does set the length, even though no text has been written yet.
    EXPECT_TRUE(s.AllocBuffer(4, Probe::AllocGrow)); // below the capacity: nothing changes
    EXPECT_EQ(s.GetBufferSize(), 6);
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_TRUE(s.AllocBuffer(6, Probe::AllocExact)); // exact, nothing copied
    EXPECT_EQ(s.GetBufferSize(), 7);
    EXPECT_EQ(s.GetLength(), 6);
    EXPECT_EQ(static_cast<const GWCHAR*>(s)[0], 0);
    // A size of 0 drops the text but not the block, so the capacity stays 7. On a string without a
    // block, the negative size below leaves the shared record in place.
    EXPECT_FALSE(s.AllocBuffer(0, Probe::AllocGrow)); // empties an owned block
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetBufferSize(), 7);
    Probe empty;
    EXPECT_FALSE(empty.AllocBuffer(-1, Probe::AllocExact));
    EXPECT_EQ(static_cast<const GWCHAR*>(empty), SharedChars());
}

// Narrow input: legal UTF-8 sequences as UTF-8, any other byte as the
// character of its value; a count that cuts a sequence empties the string.
TEST(GuStringNarrow, Decoding)
{
    // A count of 0 means up to the terminator, and there a sequence that is not legal falls back
    // to one character per byte. With a count, a sequence cut by the end empties the text: byte E9
    // starts a three-byte sequence, so "caf\xE9" gives four characters with count 0 and none with
    // count 4.
    struct Row {
        const char* bytes;
        int count;
        std::u16string text;
    } rows[] = {
        {"caf\xC3\xA9", 0, u"caf\u00e9"},
        {"caf\xE9", 0, u"caf\u00e9"},
        {"caf\xE9", 4, u""},
        {"\xE2\x82", 2, u""},
        {"\xE2\x82", 0, u"\u00e2\u0082"},
        {"caf\xC3\xA9", 5, u"caf\u00e9"},
        {"caf\xC3\xA9", 4, u""},
        {"abc", 2, u"ab"},
        {"\xED\xA0\x80", 0, u"\u00ed\u00a0\u0080"},
        {"\xF0\x9F\x98\x80!", 0, u"\U0001F600!"},
        {"\xC3\x28\xFF", 0, u"\u00c3(\u00ff"},
    };
    int i = 0;
    for (const Row& r : rows) {
        GuString s(r.bytes, r.count);
        EXPECT_EQ(Text(s), r.text) << "row " << i;
        GuString assigned(u"previous");
        // Assignment takes no count and reads up to the terminator, so it is compared just for the
        // rows that do the same. It must give the same text as construction.
        if (r.count == 0) {
            assigned = r.bytes;
            EXPECT_EQ(Text(assigned), r.text) << "row " << i;
        }
        ++i;
    }
}

// InitContent is strict where the constructor is lenient: one illegal byte anywhere empties the
// whole text, without a byte-by-byte fallback. The byte E9 at the end of "caf" gives four
// characters in the Decoding test and nothing here.
TEST(GuStringNarrow, Utf8Content)
{
    struct Row {
        const char* bytes;
        size_t count;
        std::u16string text;
    } rows[] = {
        {"caf\xC3\xA9", 0, u"caf\u00e9"},
        {"caf\xE9", 0, u""},      // not legal UTF-8 throughout
        {"caf\xC3\xA9", 4, u""},  // cut inside a sequence
        {"\xED\xA0\x80", 3, u""}, // an encoded surrogate
        {"", 0, u""},
        {"\xE2\x82\xAC", 3, u"\u20ac"},
    };
    int i = 0;
    for (const Row& r : rows) {
        // A previous text makes the failing rows meaningful: the string must be emptied by input
        // that can't be decoded, not left as it was.
        GuString s(u"previous");
        s.InitContent(reinterpret_cast<const unsigned char*>(r.bytes), r.count);
        EXPECT_EQ(Text(s), r.text) << "row " << i;
        ++i;
    }
}

// Mended: appending narrow text never loses the appended text to a final
// byte that merely starts a sequence; that sequence is decoded byte by byte.
TEST(GuStringNarrow, AppendingKeepsAFinalSequenceStart)
{
    // Unlike construction with a count, Append with a count keeps a cut sequence. Three bytes of
    // "x\xE2\x82\xAC" leave E2 and 82 without their last byte, and each becomes a character of its
    // value. A zero character and a null text append nothing.
    struct Row {
        const char* what;
        void (*append)(GuString&);
        std::u16string text;
    } rows[] = {
        {"+= Latin-1 end", [](GuString& s) { s += "caf\xE9"; }, u">caf\u00e9"},
        {"+= cut UTF-8 end", [](GuString& s) { s += "caf\xC3"; }, u">caf\u00c3"},
        {"+= whole UTF-8", [](GuString& s) { s += "caf\xC3\xA9"; }, u">caf\u00e9"},
        {"Append with count", [](GuString& s) { s.Append("caf\xE9", 4); }, u">caf\u00e9"},
        {"Append cutting a sequence", [](GuString& s) { s.Append("x\xE2\x82\xAC", 3); }, u">x\u00e2\u0082"},
        {"Append to the terminator", [](GuString& s) { s.Append("\xE2\x82"); }, u">\u00e2\u0082"},
        {"+= char", [](GuString& s) { s += '\xE9'; }, u">\u00e9"},
        {"Append char", [](GuString& s) { s.Append('\xC3'); }, u">\u00c3"},
        {"+= zero char", [](GuString& s) { s += '\0'; }, u">"},
        {"+= null text", [](GuString& s) { s += static_cast<const char*>(nullptr); }, u">"},
    };
    int i = 0;
    for (const Row& r : rows) {
        // The leading character shows that the text already present survives an append whose input
        // is malformed or empty.
        GuString s(u">");
        r.append(s);
        EXPECT_EQ(Text(s), r.text) << "row " << i << ": " << r.what;
        ++i;
    }
}

// Covers the ways to extend a string, with null, empty and zero inputs leaving it unchanged.
// AppendLine adds CR LF unless the text already ends in LF; an empty line still gets its line end,
// but a null one adds nothing at all.
TEST(GuStringAppend, Forms)
{
    struct Row {
        const char* what;
        void (*append)(GuString&);
        std::u16string text;
    } rows[] = {
        {"wide text", [](GuString& s) { s += u"de"; }, u"abcde"},
        {"wide count", [](GuString& s) { s.Append(u"defg", 2); }, u"abcde"},
        {"null text", [](GuString& s) { s.Append(static_cast<const GWCHAR*>(nullptr)); }, u"abc"},
        {"empty text", [](GuString& s) { s += u""; }, u"abc"},
        {"zero unit", [](GuString& s) { s += GWCHAR(0); }, u"abc"},
        {"a string", [](GuString& s) { s += GuString(u"xyz"); }, u"abcxyz"},
        {"line, empty", [](GuString& s) { s.AppendLine(u""); }, u"abc\r\n"},
        {"line, plain", [](GuString& s) { s.AppendLine(u"d"); }, u"abcd\r\n"},
        {"line, own LF", [](GuString& s) { s.AppendLine(u"d\n"); }, u"abcd\n"},
        {"line, null", [](GuString& s) { s.AppendLine(nullptr); }, u"abc"},
        {"plus, string + text", [](GuString& s) { s = s + u"!"; }, u"abc!"},
        {"plus, text + string", [](GuString& s) { s = u"!" + s; }, u"!abc"},
        {"plus, null + string", [](GuString& s) { s = static_cast<const GWCHAR*>(nullptr) + s; }, u"abc"},
        {"plus, string + null", [](GuString& s) { s = s + static_cast<const GWCHAR*>(nullptr); }, u"abc"},
        {"plus, strings", [](GuString& s) { s = s + s; }, u"abcabc"},
    };
    int i = 0;
    for (const Row& r : rows) {
        // Built by appending and not by construction, which leaves capacity 5 instead of 21. The
        // longer rows therefore have to reallocate, and the growth path is tested along with the
        // copying.
        GuString s;
        s += u"abc";
        r.append(s);
        EXPECT_EQ(Text(s), r.text) << "row " << i << ": " << r.what;
        ++i;
    }
    EXPECT_EQ(std::u16string(GuString::lpszEOL), u"\r\n");
    EXPECT_EQ(std::u16string(GuString::lpwcsEOL), u"\r\n");
    EXPECT_STREQ(GuString::lpstrEOL, "\r\n");
}

// Mended: appending a string to itself reads its old block after the new
// one is made (the sanitizer build checks that nothing freed is read).
TEST(GuStringAppend, SelfAppend)
{
    // In each appending row the source lies in the block being replaced. For the tail, two
    // characters from offset 1 make a length of 5, which reaches capacity 5, so the old block must
    // stay readable until "bc" has been copied out of it.
    struct Row {
        const char* what;
        void (*append)(GuString&);
        std::u16string text;
    } rows[] = {
        {"s += s", [](GuString& s) { s += s; }, u"abcabc"},
        {"Append own text", [](GuString& s) { s.Append(static_cast<const GWCHAR*>(s)); }, u"abcabc"},
        {"Append own tail", [](GuString& s) { s.Append(static_cast<const GWCHAR*>(s) + 1, 2); }, u"abcbc"},
        {"s += s twice",
         [](GuString& s) {
             s += s;
             s += s;
         },
         u"abcabcabcabc"},
        {"s = s",
         [](GuString& s) {
             GuString& same = s;
             s = same;
         },
         u"abc"},
        {"s = own text", [](GuString& s) { s = static_cast<const GWCHAR*>(s); }, u"abc"},
    };
    int i = 0;
    for (const Row& r : rows) {
        GuString s;
        s += u"abc"; // capacity 5: every growth above reallocates
        ASSERT_EQ(s.GetBufferSize(), 5);
        r.append(s);
        EXPECT_EQ(Text(s), r.text) << "row " << i << ": " << r.what;
        ++i;
    }
}

// Comparison goes by unsigned 16-bit units up to the first zero and not by the stored length, so
// "ab", a zero and "c" equal "ab". The forms with the string on the right must agree with those
// that have it on the left.
TEST(GuStringCompare, Operators)
{
    const GuString abc(u"abc");
    const GuString abd(u"abd");
    const GuString ab(u"ab");
    const GuString high(u"\uFFFF");
    const GuString empty;
    // A typed null picks the overloads that take a text pointer. The rows for a null string
    // pointer need the cast further down.
    const GWCHAR* null = nullptr;
    // The comparisons run while the table is being built, so each row holds a finished result and
    // the loop below merely reports it.
    struct Row {
        const char* what;
        bool value;
        bool expected;
    } rows[] = {
        {"abc == abc", abc == GuString(u"abc"), true},
        {"abc == text", abc == u"abc", true},
        {"text == abc", u"abc" == abc, true},
        {"abc != abd", abc != abd, true},
        {"abc == pointer", abc == &abc, true},
        {"pointer != abd", &abc != abd, true},
        {"empty == empty text", empty == u"", true},
        {"abc < abd", abc < abd, true},
        {"ab < abc", ab < abc, true},
        {"abc <= abc", abc <= u"abc", true},
        {"abd > abc", abd > abc, true},
        {"unsigned units", high > abc, true},
        {"text >= string", u"abd" >= abc, true},
        {"text < string", u"abz" < abc, false},
        {"embedded zero ends", GuString(u"ab\0c", 4) == ab, true},
        // A null text is unequal to every string and orders after it.
        {"s == null", abc == null, false},
        {"null == s", null == abc, false},
        {"s != null", abc != null, true},
        {"empty == null", empty == null, false},
        {"s < null", abc < null, true},
        {"s <= null", abc <= null, true},
        {"s > null", abc > null, false},
        {"s >= null", abc >= null, false},
        {"null < s", null < abc, false},
        {"null <= s", null <= abc, false},
        {"null > s", null > abc, true},
        {"null >= s", null >= abc, true},
        {"null string pointer", abc == static_cast<const GuString*>(nullptr), false},
        // A single character equals only a one-character string.
        {"a == 'a'", GuString(u"a") == u'a', true},
        {"'a' == a", u'a' == GuString(u"a"), true},
        {"ab == 'a'", ab == u'a', false},
        {"empty == 0", empty == GWCHAR(0), false},
        {"b != 'a'", GuString(u"b") != u'a', true},
    };
    int i = 0;
    for (const Row& r : rows) {
        EXPECT_EQ(r.value, r.expected) << "row " << i << ": " << r.what;
        ++i;
    }
}

// An index outside the text does not reach the string's memory. It yields a spare unit common to
// all the strings tested here, so writing through such a reference can't overwrite the terminator,
// and the index equal to the length counts as outside.
TEST(GuStringAccess, SpareCharacterOutsideTheText)
{
    const GuString s(u"abc");
    EXPECT_EQ(&s[0], static_cast<const GWCHAR*>(s));
    EXPECT_EQ(s[2], u'c');
    GWCHAR* spare = &s[-1];
    EXPECT_EQ(&s[3], spare);
    // The temporary is gone after this line, but the address can still be compared because the
    // spare unit does not belong to any one string.
    EXPECT_EQ(&GuString()[0], spare);
    // The terminator of "abc" is at offset 3, and index 3 must not refer to it.
    EXPECT_NE(spare, static_cast<const GWCHAR*>(s) + 3);
    struct Row {
        int i;
        GWCHAR at;
    } rows[] = {{-1, 0}, {0, u'a'}, {2, u'c'}, {3, 0}, {100, 0}};
    int k = 0;
    for (const Row& r : rows) {
        // GetAt returns a value and not a reference, and gives 0 for an index that is negative or
        // not below the length.
        EXPECT_EQ(s.GetAt(r.i), r.at) << "row " << k;
        ++k;
    }
}

// Walks through direct writing: GetBuffer provides room, the caller fills it, and ReleaseBuffer
// then brings the stored length in line. GetBufferSetLength sets length and terminator first, so
// filling the given units afterwards needs no release.
TEST(GuStringBuffer, Protocol)
{
    GuString s(u"abc");
    GWCHAR* p = s.GetBuffer(30);
    ASSERT_NE(p, nullptr);
    // 30 reaches the capacity of 21, so the block grows to 40 characters and a terminator.
    EXPECT_EQ(s.GetBufferSize(), 41);
    EXPECT_EQ(std::u16string(p, 3), u"abc"); // content kept
    // Six units are copied so that the terminator goes with them. The release below is given -1
    // and finds the length by scanning for it; without it the scan would run on into whatever the
    // block held.
    std::memcpy(p, u"hello", 6 * sizeof(GWCHAR));
    s.ReleaseBuffer(size_t(-1));
    EXPECT_EQ(Text(s), u"hello");
    s.ReleaseBuffer(2);
    EXPECT_EQ(Text(s), u"he");
    // The largest length this block can take is 40, since the terminator needs the last of its 41
    // units. A length of 41 is ignored instead of being cut down to fit.
    s.ReleaseBuffer(41); // not below the capacity: nothing
    EXPECT_EQ(Text(s), u"he");
    p = s.GetBufferSetLength(4);
    EXPECT_EQ(s.GetLength(), 4);
    EXPECT_EQ(p[4], 0);
    std::memcpy(p, u"wxyz", 4 * sizeof(GWCHAR));
    EXPECT_EQ(Text(s), u"wxyz");
    GWCHAR* q = s.GetUnicodeBuffer();
    // 4 characters fit, so no call in between has replaced the block and both pointers are the
    // same. After a growth, an earlier pointer would no longer belong to the string.
    EXPECT_EQ(q, p);
    q[0] = 0;
    s.ReleaseBuffer(0);
    EXPECT_EQ(s.GetLength(), 0);

    GuString e;
    p = e.GetBufferSetLength(3);
    std::memcpy(p, u"xyz", 3 * sizeof(GWCHAR));
    EXPECT_EQ(Text(e), u"xyz");
    EXPECT_EQ(e.GetBufferSize(), 5);
}

// A non-zero size is filled exactly: a shorter text is padded with zeros, and a longer one is cut
// without a terminator. "x" with size 3 writes x and two zeros, "abcdef" writes just abc. Size 0
// writes the whole text and its terminator, so the caller must have room for length + 1 units.
TEST(GuStringBuffer, CopyInWideBuffer)
{
    struct Row {
        std::u16string text;
        size_t size;
        std::u16string out; // the first four units
    } rows[] = {
        {u"abcdef", 3, std::u16string(u"abc#")},
        {u"x", 3, std::u16string(u"x\0\0#", 4)},
        {u"ab", 0, std::u16string(u"ab\0#", 4)},
        {u"", 0, std::u16string(u"\0###", 4)},
    };
    int i = 0;
    for (const Row& r : rows) {
        GuString s(r.text.c_str());
        GWCHAR out[8];
        for (GWCHAR& c : out)
            c = u'#';
        // The fill character marks units that were not written, which shows where the copy
        // stopped.
        s.CopyInBuffer(out, r.size);
        EXPECT_EQ(std::u16string(out, 4), r.out) << "row " << i;
        ++i;
    }
    // A null destination must be ignored; the call passes by returning.
    GuString(u"abc").CopyInBuffer(static_cast<GWCHAR*>(nullptr), 3);
}

// The narrow copy is all or nothing: if the converted text and its terminator don't fit the room,
// an empty text is written and not a cut one. This differs from the wide form, which cuts.
TEST(GuStringBuffer, NarrowCopies)
{
    EXPECT_EQ(GuString().GetAnsiBuffer(), GetGACHARNil());
    EXPECT_EQ(GuString(u"abc").GetAnsiBuffer(), std::string("abc"));
    char out[16];
    std::memset(out, '#', sizeof out);
    GuString(u"abc").CopyInBuffer(out, 0);
    EXPECT_STREQ(out, "abc");
    GuString(u"abcdef").CopyInBuffer(out, 3); // no room: an empty text
    EXPECT_STREQ(out, "");
    GuString().CopyInBuffer(out, 16);
    EXPECT_STREQ(out, "");
    GuString(u"abc").CopyInBuffer(static_cast<char*>(nullptr), 3);

    // The narrow form is in the ANSI code page; each row names the page it
    // describes and the rows of the page the process runs in are checked.
    // A room of 0 means length + 1 bytes, which a UTF-8 form may exceed.
    const std::u16string cjk(40, u'\u65e5');
    std::string cjkUtf8;
    for (int i = 0; i < 40; ++i)
        cjkUtf8 += "\xE6\x97\xA5";
    struct Row {
        unsigned codePage;
        std::u16string text;
        std::string narrow; // GetAnsiBuffer
        size_t room;
        std::string copied; // CopyInBuffer with that room
    } rows[] = {
        {65001, u"caf\u00e9\u20ac\U0001F600", "caf\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 13,
         "caf\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {65001, u"caf\u00e9\u20ac\U0001F600", "caf\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 12, ""},
        {65001, u"caf\u00e9", "caf\xC3\xA9", 0, ""},
        // Mended: the whole UTF-8 form even where it takes three bytes a
        // unit (a block of two bytes a unit would cut it).
        {65001, cjk, cjkUtf8, 3 * 40 + 1, cjkUtf8},
        {1252, u"caf\u00e9\u20ac", "caf\xE9\x80", 0, "caf\xE9\x80"},
        {1252, u"caf\u00e9\u20ac", "caf\xE9\x80", 5, ""},
        {1252, u"\u65e5\u672c.txt", "??.txt", 7, "??.txt"}, // characters the page lacks
        {1252, cjk, std::string(40, '?'), 0, std::string(40, '?')},
    };
    const unsigned page = duvuro::os::AnsiCodePage();
    int described = 0;
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& r = rows[i];
        if (r.codePage != page)
            continue;
        ++described;
        const GuString s(r.text.c_str());
        EXPECT_EQ(std::string(s.GetAnsiBuffer()), r.narrow) << "row " << i;
        std::vector<char> copy(256, '#');
        s.CopyInBuffer(copy.data(), r.room);
        EXPECT_EQ(std::string(copy.data()), r.copied) << "row " << i;
    }
    // Without this the test would pass without checking any row when the process runs in a code
    // page the table does not list.
    EXPECT_GT(described, 0) << "no row describes the ANSI code page " << page;

    // Results of the ring stay valid while later ones are made.
    GuString one(u"one");
    GuString two(u"two");
    // Both pointers are taken before either is read, so a conversion that reused one fixed buffer
    // would make the first read "two".
    const char* a = one.GetAnsiBuffer();
    const char* b = two.GetAnsiBuffer();
    EXPECT_STREQ(a, "one");
    EXPECT_STREQ(b, "two");
}

// In a wide format %s takes a wide text and %hs a narrow one, while in a narrow format %s is
// narrow and %ls wide. One string is used throughout, so each call must also replace the previous
// result completely.
TEST(GuStringFormat, WideAndNarrow)
{
    GuString s;
    s.Format(u"");
    EXPECT_EQ(Text(s), u"");
    // An empty result on a string that never had a block allocates nothing and stays on the shared
    // record.
    EXPECT_EQ(s.GetBufferSize(), 0);
    s.Format(u"%d", 42);
    EXPECT_EQ(Text(s), u"42");
    s.Format(u"%s|%hs", u"wide", "narrow");
    EXPECT_EQ(Text(s), u"wide|narrow");
    s.Format(u"%s", static_cast<const GWCHAR*>(nullptr));
    EXPECT_EQ(Text(s), u"(null)");
    s.Format(u"100%");
    EXPECT_EQ(Text(s).substr(0, 3), u"100"); // a lone final % reads nothing past the terminator
    s.Format("%d items", 3);
    EXPECT_EQ(Text(s), u"3 items");
    s.Format("%ls", u"\u20ac");
    EXPECT_EQ(Text(s), u"\u20ac");
    // Mended: a formatted narrow text ending in a Latin-1 byte keeps it.
    s.Format("caf%s", "\xE9");
    EXPECT_EQ(Text(s), u"caf\u00e9");
    s.Format("%s", "");
    EXPECT_EQ(Text(s), u"");

    // A block larger than the estimate keeps its size.
    GuString big;
    big.GetBuffer(500);
    big.Format(u"%d", 7);
    EXPECT_EQ(Text(big), u"7");
    // GetBuffer(500) made 600 + 1 units, and formatting one digit must not swap them for a smaller
    // block.
    EXPECT_EQ(big.GetBufferSize(), 601);
}

// The scratch bytes of a narrow format and of a UTF-32 decoding come from
// the conversion ring and go straight back to it.
TEST(GuStringFormat, ScratchGoesBackToTheRing)
{
    GuPageAllocator* ring = GuGetStringConvAllocator();
    // The counter belongs to an allocator that other code uses as well, so the test compares
    // against the value at its start: one roll-back for the format and one more for the decoding.
    const uint64_t rollBacks = ring->GetStatistics().rollBacks;
    GuString s;
    s.Format("%s-%d", "abc", 42);
    EXPECT_EQ(Text(s), u"abc-42");
    EXPECT_EQ(ring->GetStatistics().rollBacks, rollBacks + 1);
    // Two little-endian 32-bit units, 0x41 and 0x20AC. Each becomes one 16-bit unit.
    const unsigned char units[] = {0x41, 0, 0, 0, 0xAC, 0x20, 0, 0};
    EXPECT_EQ(Text(GuString::FromUtf32(units, 8, 1024)), u"A\u20ac");
    EXPECT_EQ(ring->GetStatistics().rollBacks, rollBacks + 2);
}

// Mended: formatting a string from its own text formats into a fresh block,
// so the argument is read whole (the sanitizer build checks the reads).
TEST(GuStringFormat, SelfFormat)
{
    // The arguments point into the string being formatted, so the old block must stay intact and
    // allocated until the result is complete. The last row also outgrows any block the string had:
    // 4 + 300 characters.
    struct Row {
        const char* what;
        void (*format)(GuString&);
        std::u16string text;
    } rows[] = {
        {"wide suffix", [](GuString& s) { s.Format(u"%s.bak", static_cast<const GWCHAR*>(s)); }, u"name.bak"},
        {"wide prefix", [](GuString& s) { s.Format(u"old-%s", static_cast<const GWCHAR*>(s)); }, u"old-name"},
        {"twice", [](GuString& s) { s.Format(u"%s%s", static_cast<const GWCHAR*>(s), static_cast<const GWCHAR*>(s)); },
         u"namename"},
        {"narrow with a wide argument", [](GuString& s) { s.Format("%ls.bak", static_cast<const GWCHAR*>(s)); },
         u"name.bak"},
        {"a long result", [](GuString& s) { s.Format(u"%s%0300d", static_cast<const GWCHAR*>(s), 0); },
         u"name" + std::u16string(300, u'0')},
    };
    int i = 0;
    for (const Row& r : rows) {
        GuString s;
        s += u"name";
        r.format(s);
        EXPECT_EQ(Text(s), r.text) << "row " << i << ": " << r.what;
        ++i;
    }
    GuString emptied(u"something");
    emptied.Empty();
    // The emptied string keeps 21 units, so the result would fit the old block. Written there,
    // "ab" would overwrite the very zero that makes the argument empty, and %s would then read its
    // own output.
    emptied.Format(u"ab%s", static_cast<const GWCHAR*>(emptied));
    EXPECT_EQ(Text(emptied), u"ab");
}

// The static FormatFloat fills exactly the given number of columns, aligned to the right, and adds
// no terminator. It turns to exponent form when the integer part doesn't fit: 12345.5 needs five
// digits, so four columns hold "1.E4". For -1234.5 the sign takes a column, and the point is
// dropped to give "-1E3".
TEST(GuStringFormat, FloatColumns)
{
    struct Row {
        float x;
        size_t width;
        std::string columns;
    } rows[] = {
        {0.0f, 16, "              0."},
        {1234567.0f, 16, "      1.234567E6"},
        {0.00001234f, 16, "        1.234E-5"},
        {3.5f, 16, "             3.5"},
        {3.0f, 16, "              3."},
        {-12.25f, 16, "          -12.25"},
        {0.5f, 4, " 0.5"},
        {0.125f, 4, "0.12"}, // a cut fraction stays fixed
        {1234.5f, 5, "1234."},
        {12345.5f, 4, "1.E4"}, // mended: the integer part does not fit
        {-1234.5f, 4, "-1E3"},
        {1e-7f, 8, "   1.E-7"},
        {0.0f, 2, "0."},
    };
    int i = 0;
    for (const Row& r : rows) {
        char narrow[20];
        std::memset(narrow, '#', sizeof narrow);
        GuString::FormatFloat(narrow, r.x, r.width);
        // The text is built from the width because there is no terminator to stop at, and the fill
        // character just past the columns proves that none was written.
        EXPECT_EQ(std::string(narrow, r.width), r.columns) << "row " << i;
        EXPECT_EQ(narrow[r.width], '#') << "row " << i << " wrote a terminator";
        GWCHAR wide[20];
        for (GWCHAR& c : wide)
            c = u'#';
        GuString::FormatFloat(wide, r.x, r.width);
        // The narrow and wide forms must agree column for column. The expected columns are plain
        // ASCII, so widening them byte by byte is exact.
        EXPECT_EQ(std::u16string(wide, r.width), std::u16string(r.columns.begin(), r.columns.end())) << "row " << i;
        EXPECT_EQ(wide[r.width], u'#') << "row " << i;
        ++i;
    }
    GuString s;
    // The member form returns the text without the leading blanks. Its last argument decides
    // whether a point with no digits behind it is removed; a value with a fraction, such as -0.5,
    // keeps its point.
    EXPECT_EQ(std::u16string(s.FormatFloat(3.0f, 16, true)), u"3");
    EXPECT_EQ(std::u16string(s.FormatFloat(3.0f, 16, false)), u"3.");
    EXPECT_EQ(std::u16string(s.FormatFloat(-0.5f, 16, true)), u"-0.5");
    EXPECT_EQ(Text(GuString(3.5f)), u"3.5");
    EXPECT_EQ(Text(GuString(1234567.0f)), u"1.234567E6");
    EXPECT_EQ(Text(GuString(2.5f, u"%.2f")), u"2.50");
}

// Creation on the heap, creation in storage the caller provides, and output to a stream.
TEST(GuStringObject, NewDeleteAndStream)
{
    GuString* p = new GuString(u"heap");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Text(*p), u"heap");
    delete p;

    alignas(GuString) unsigned char place[sizeof(GuString)];
    GuString* q = new (place) GuString(u"placed");
    EXPECT_EQ(static_cast<void*>(q), static_cast<void*>(place));
    EXPECT_EQ(Text(*q), u"placed");
    // The storage is a local array, so the destructor is called by hand to release the characters;
    // delete would also try to free the array itself.
    q->~GuString();

    GuString s(u"x");
    std::ostringstream a, b;
    // Streaming a string writes the address of its characters, not the text, because it goes
    // through the conversion to a character pointer.
    a << s;
    b << static_cast<const void*>(static_cast<const GWCHAR*>(s));
    EXPECT_EQ(a.str(), b.str());
}

// A caller that cleared the object's memory: the check repairs it into an
// empty string of its own, and the destructor refuses to free through null.
TEST(GuStringObject, NullCharacterPointer)
{
    alignas(GuString) unsigned char place[sizeof(GuString)];
    GuString* s = new (place) GuString(u"lost");
    // Kept because clearing the object loses the one pointer to its block; the test frees it at
    // the end.
    GWCHAR* lost = s->GetUnicodeBuffer();
    std::memset(place, 0, sizeof place);
    // This first access is what triggers the repair. The capacity of 1 that follows shows a block
    // of its own with room for just the terminator, where the shared record would report 0.
    EXPECT_EQ(s->GetLength(), 0);
    EXPECT_EQ(s->GetBufferSize(), 1);
    EXPECT_NE(static_cast<const GWCHAR*>(*s), nullptr);
    *s += u"ok";
    EXPECT_EQ(Text(*s), u"ok");
    // Releases the repaired string's block, not the lost one, and leaves the storage free for the
    // next object.
    s->~GuString();

    new (place) GuString(u"x");
    GWCHAR* second = s->GetUnicodeBuffer();
    std::memset(place, 0, sizeof place);
    // No accessor runs between the clearing and this call, so the destructor itself meets the null
    // pointer.
    s->~GuString(); // nothing is freed through the null pointer
    // Reads the lost block to show that it is still allocated and unchanged.
    EXPECT_EQ(second[0], u'x');

    // The blocks the cleared objects lost.
    GuMemFree(reinterpret_cast<char*>(lost) - sizeof(GuString::StringDataStr));
    // A block begins at its header and not at its characters, so the pointer is moved back by the
    // header's size before it is freed. Each lost block is freed exactly once, here and in the
    // line above.
    GuMemFree(reinterpret_cast<char*>(second) - sizeof(GuString::StringDataStr));
}

// Moving hands the block over and leaves the source on the shared record;
// a string moved onto itself keeps its text.
TEST(GuStringStorage, MoveAndSwap)
{
    GuString a(u"moved text");
    // The address is noted before the move, so the checks can tell a handed-over block from a copy
    // with the same text.
    const GWCHAR* block = a;
    GuString b(std::move(a));
    EXPECT_EQ(static_cast<const GWCHAR*>(b), block);
    EXPECT_EQ(a.GetBufferSize(), 0);
    EXPECT_TRUE(a.IsEmpty());

    GuString c(u"old");
    c = std::move(b);
    EXPECT_EQ(static_cast<const GWCHAR*>(c), block);
    // Capacity 0 in the source shows that move assignment doesn't exchange blocks: the block that
    // held "old" was not passed to b.
    EXPECT_EQ(b.GetBufferSize(), 0);

    // The alias makes source and destination the same object. Resetting the source after taking
    // its block would leave the string empty here.
    GuString& alias = c;
    c = std::move(alias);
    EXPECT_EQ(Text(c), u"moved text");

    GuString d(u"d");
    // Swap exchanges both texts, unlike a move, which leaves the source empty.
    c.Swap(d);
    EXPECT_EQ(Text(c), u"d");
    EXPECT_EQ(Text(d), u"moved text");
}
