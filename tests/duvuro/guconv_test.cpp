// The converter engine, its wrappers and the ANSI entry points.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "duvuro/guconv.h"
#include "duvuro/os/guos.h"

namespace {

std::u16string Units(std::initializer_list<unsigned> list)
{
    std::u16string s;
    for (unsigned u : list)
        s += char16_t(u);
    return s;
}

} // namespace

TEST(GuConvLegality, ReferenceTest)
{
    struct Row {
        const char* bytes;
        int length;
        bool legal;
    } rows[] = {
        {"A", 1, true},
        {"\x80", 1, false}, // a continuation byte cannot lead
        {"\xC1", 1, false}, // overlong lead
        {"\xE9", 1, true},  // a lead alone is checked as a lead only
        {"\xF5", 1, false}, // beyond U+10FFFF
        {"\xC2\x80", 2, true},
        {"\xC3\x28", 2, false},
        {"\xC0\xAF", 2, false},
        {"\xE0\xA0\x80", 3, true},
        {"\xE0\x9F\xBF", 3, false}, // overlong after E0
        {"\xED\x9F\xBF", 3, true},
        {"\xED\xA0\x80", 3, false}, // surrogate after ED
        {"\xE2\x82\xAC", 3, true},
        {"\xE2\x82\x41", 3, false},
        {"\xF0\x90\x80\x80", 4, true},
        {"\xF0\x8F\xBF\xBF", 4, false}, // overlong after F0
        {"\xF4\x8F\xBF\xBF", 4, true},
        {"\xF4\x90\x80\x80", 4, false}, // above U+10FFFF after F4
        {"\xED"
         "A\x80",
         3, false}, // an ASCII byte is never a continuation,
        {"\xF4"
         "A\x80\x80",
         4, false}, // after ED and F4 neither
        {"\xED"
         "A",
         2, false},
        {"\xF8\x88\x80\x80\x80", 5, false},
        {"", 0, false},
    };
    int i = 0;
    for (const Row& r : rows) {
        EXPECT_EQ(GuIsLegalUTF8(reinterpret_cast<const unsigned char*>(r.bytes), r.length), r.legal) << "row " << i;
        ++i;
    }
}

TEST(GuConvLegality, Tables)
{
    struct Row {
        unsigned lead;
        unsigned trailing;
    } rows[] = {{0x00, 0}, {0x7F, 0}, {0x80, 0}, {0xBF, 0}, {0xC0, 1}, {0xDF, 1}, {0xE0, 2},
                {0xEF, 2}, {0xF0, 3}, {0xF7, 3}, {0xF8, 4}, {0xFB, 4}, {0xFC, 5}, {0xFF, 5}};
    int i = 0;
    for (const Row& r : rows) {
        EXPECT_EQ(GuTrailingBytesForUTF8[r.lead], r.trailing) << "row " << i;
        ++i;
    }
    // A sequence's bytes added with 6-bit shifts exceed the code point by
    // the offset: C3 A9 is (0xC3 << 6) + 0xA9 - 0x3080 = U+00E9.
    EXPECT_EQ((0xC3u << 6) + 0xA9u - GuOffsetsFromUTF8[1], 0xE9u);
    EXPECT_EQ(GuOffsetsFromUTF8[3], 0x03C82080u);
    EXPECT_EQ(GuFirstByteMark[2], 0xC0);
    EXPECT_EQ(GuFirstByteMark[4], 0xF0);
}

// The 8-bit decoder: legal UTF-8 as UTF-8, any other byte as the character
// of its value, a legal but cut sequence at the end as "source exhausted".
TEST(GuConvAnsiToUTF16, Decoding)
{
    struct Row {
        std::string bytes;
        size_t room;
        int result;
        std::u16string units;
        size_t consumed;
    } rows[] = {
        {std::string("A\xC3\xA9\0", 4), 10, GuConversionOK, Units({0x41, 0xE9, 0}), 4},
        {"A\xC3\xA9", 2, GuTargetExhausted, u"A\u00e9", 3}, // exact fit reports a full target
        {std::string("\xE9\0", 2), 10, GuConversionOK, Units({0xE9, 0}), 2},
        {"caf\xE9", 10, GuSourceExhausted, u"caf", 3},
        {"\xE2\x82", 10, GuSourceExhausted, u"", 0},
        {"\xE2\x82x", 10, GuConversionOK, u"\u00e2\u0082x", 3},
        {"\xED\xA0\x80", 10, GuConversionOK, u"\u00ed\u00a0\u0080", 3},
        {"\xC3\x28", 10, GuConversionOK, u"\u00c3(", 2},
        {"\x80\xFF\xFE", 10, GuConversionOK, u"\u0080\u00ff\u00fe", 3},
        {"\xF0\x9F\x98\x80", 10, GuConversionOK, u"\U0001F600", 4},
        {"\xF0\x9F\x98\x80", 1, GuTargetExhausted, u"", 0}, // a pair needs two units
        {"x\xF0\x9F\x98\x80", 2, GuTargetExhausted, u"x", 1},
        {"x", 0, GuTargetExhausted, u"", 0},
        {"", 4, GuConversionOK, u"", 0},
    };
    int i = 0;
    for (const Row& r : rows) {
        std::vector<GWCHAR> out(r.room + 1, 0xFFFF);
        const char* s = r.bytes.data();
        GWCHAR* t = out.data();
        int result = GuConvertAnsiToUTF16(&s, s + r.bytes.size(), &t, out.data() + r.room, GuLenientConversion);
        EXPECT_EQ(result, r.result) << "row " << i;
        EXPECT_EQ(std::u16string(out.data(), t), r.units) << "row " << i;
        EXPECT_EQ(size_t(s - r.bytes.data()), r.consumed) << "row " << i;
        for (size_t k = size_t(t - out.data()); k < r.room; ++k)
            EXPECT_EQ(out[k], 0) << "row " << i << " unit " << k << " not zeroed";
        EXPECT_EQ(out[r.room], 0xFFFF) << "row " << i << " wrote past the target";

        // Counting mode: bytes needed for what converts.
        s = r.bytes.data();
        if (r.result != GuTargetExhausted) {
            EXPECT_EQ(GuConvertAnsiToUTF16(&s, s + r.bytes.size(), nullptr, nullptr, GuLenientConversion),
                      int(2 * r.units.size()))
                << "row " << i;
            EXPECT_EQ(size_t(s - r.bytes.data()), r.consumed) << "row " << i;
        }
        ++i;
    }
}

TEST(GuConvUTF8ToUTF16, ReferenceRules)
{
    struct Row {
        std::string bytes;
        size_t room;
        int result;
        std::u16string units;
        size_t consumed;
    } rows[] = {
        {"caf\xC3\xA9", 10, GuConversionOK, u"caf\u00e9", 5},
        {"caf\xC3\xA9", 4, GuConversionOK, u"caf\u00e9", 5}, // an exact fit is done
        {"\xED\xA0\x80", 10, GuSourceIllegal, u"", 0},
        {"a\xE9zz", 10, GuSourceIllegal, u"a", 1},
        {"a\xE9z", 10, GuSourceExhausted, u"a", 1}, // the length is tested first
        {"a\xE2\x82", 10, GuSourceExhausted, u"a", 1},
        {"\xC0\x80", 10, GuSourceIllegal, u"", 0},
        {"\xF0\x9F\x98\x80", 2, GuConversionOK, u"\U0001F600", 4},
        {"x\xF0\x9F\x98\x80", 2, GuTargetExhausted, u"x", 1},
        {"ab", 1, GuTargetExhausted, u"a", 1},
    };
    int i = 0;
    for (const Row& r : rows) {
        std::vector<GWCHAR> out(r.room + 1, 0xFFFF);
        const char* s = r.bytes.data();
        GWCHAR* t = out.data();
        EXPECT_EQ(GuConvertUTF8ToUTF16(&s, s + r.bytes.size(), &t, out.data() + r.room, GuLenientConversion), r.result)
            << "row " << i;
        EXPECT_EQ(std::u16string(out.data(), t), r.units) << "row " << i;
        EXPECT_EQ(size_t(s - r.bytes.data()), r.consumed) << "row " << i;
        EXPECT_EQ(out[r.room], 0xFFFF) << "row " << i;
        ++i;
    }
    const char* s = "\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(GuConvertUTF8ToUTF16(&s, s + 7, nullptr, nullptr, GuStrictConversion), 6);
}

TEST(GuConvUTF16ToBytes, EightBitAndUTF8Output)
{
    enum Member { Ansi, Utf8 };
    struct Row {
        Member member;
        std::u16string units;
        int mode;
        size_t room;
        int result;
        std::string bytes;
        size_t consumed;
    } rows[] = {
        {Ansi, u"caf\u00e9", GuLenientConversion, 10, GuConversionOK, "caf\xE9", 4},
        {Ansi, u"\u00ff\u0100", GuLenientConversion, 10, GuConversionOK, "\xFF\xC4\x80", 2},
        {Ansi, u"\u20ac", GuLenientConversion, 10, GuConversionOK, "\xE2\x82\xAC", 1},
        {Ansi, u"\U0001F600", GuLenientConversion, 10, GuConversionOK, "\xF0\x9F\x98\x80", 2},
        {Ansi, u"a\u20ac", GuLenientConversion, 3, GuTargetExhausted, "a", 1}, // no half characters
        {Ansi, Units({0x61, 0xD83D}), GuLenientConversion, 10, GuSourceExhausted, "a", 1},
        {Ansi, Units({0xDC00, 0x78}), GuLenientConversion, 10, GuConversionOK, "\xED\xB0\x80x", 2},
        {Ansi, Units({0xDC00, 0x78}), GuStrictConversion, 10, GuSourceIllegal, "", 0},
        {Ansi, Units({0xD800, 0x41}), GuLenientConversion, 10, GuConversionOK,
         "\xED\xA0\x80"
         "A",
         2},
        {Ansi, Units({0x41, 0xD800, 0x41}), GuStrictConversion, 10, GuSourceIllegal, "A", 1},
        {Utf8, u"caf\u00e9", GuLenientConversion, 10, GuConversionOK, "caf\xC3\xA9", 4},
        {Utf8, u"\U0001F600", GuStrictConversion, 4, GuConversionOK, "\xF0\x9F\x98\x80", 2},
        {Utf8, u"\U0001F600", GuStrictConversion, 3, GuTargetExhausted, "", 0},
        {Utf8, Units({0xDFFF}), GuLenientConversion, 10, GuConversionOK, "\xED\xBF\xBF", 1},
        {Utf8, Units({0xDFFF}), GuStrictConversion, 10, GuSourceIllegal, "", 0},
        {Utf8, Units({0xD800}), GuLenientConversion, 10, GuSourceExhausted, "", 0},
    };
    int i = 0;
    for (const Row& r : rows) {
        auto member = r.member == Ansi ? GuConvertUTF16ToAnsi : GuConvertUTF16ToUTF8;
        std::vector<char> out(r.room + 1, '#');
        const GWCHAR* s = r.units.data();
        char* t = out.data();
        EXPECT_EQ(member(&s, s + r.units.size(), &t, out.data() + r.room, r.mode), r.result) << "row " << i;
        EXPECT_EQ(std::string(out.data(), t), r.bytes) << "row " << i;
        EXPECT_EQ(size_t(s - r.units.data()), r.consumed) << "row " << i;
        EXPECT_EQ(out[r.room], '#') << "row " << i;
        if (r.result == GuConversionOK) {
            s = r.units.data();
            EXPECT_EQ(member(&s, s + r.units.size(), nullptr, nullptr, r.mode), int(r.bytes.size())) << "row " << i;
        }
        ++i;
    }
}

TEST(GuConvUTF16ToUTF16, BoundedCopy)
{
    const GWCHAR text[] = u"abcd";
    GWCHAR out[8] = {};
    const GWCHAR* s = text;
    GWCHAR* t = out;
    EXPECT_EQ(GuConvertUTF16ToUTF16(&s, text + 4, &t, out + 4), GuConversionOK);
    EXPECT_EQ(std::u16string(out, t), u"abcd");
    s = text;
    t = out;
    EXPECT_EQ(GuConvertUTF16ToUTF16(&s, text + 4, &t, out + 3), GuTargetExhausted);
    EXPECT_EQ(t - out, 3);
    EXPECT_EQ(s - text, 3);
    s = text;
    EXPECT_EQ(GuConvertUTF16ToUTF16(&s, text + 4, nullptr, nullptr), 8);
}

TEST(GuConvWrappers, CountsAndMeasuring)
{
    GWCHAR wide[10];
    // Measured 8-bit text includes its terminator; counting gives bytes.
    EXPECT_EQ(GuAnsiToUTF16("A\xC3\xA9", 0, wide, 10), 3);
    EXPECT_EQ(std::u16string(wide, 3), Units({0x41, 0xE9, 0}));
    EXPECT_EQ(GuAnsiToUTF16("A\xC3\xA9", 0, nullptr, 0), 6);
    EXPECT_EQ(GuAnsiToUTF16("A\xC3\xA9", size_t(-1), wide, 0), 6);
    EXPECT_EQ(GuAnsiToUTF16("A\xC3\xA9", 0, nullptr, 10), 0);
    EXPECT_EQ(GuAnsiToUTF16("A\xC3\xA9", 3, wide, 2), 0); // exactly full is a failure
    EXPECT_EQ(GuAnsiToUTF16("caf\xE9", 0, wide, 10), 5);
    EXPECT_EQ(std::u16string(wide), u"caf\u00e9");
    EXPECT_EQ(GuAnsiToUTF16(nullptr, 0, wide, 10), 0);

    // Measured UTF-8 excludes its terminator and must be legal throughout.
    for (GWCHAR& c : wide)
        c = 0xFFFF;
    EXPECT_EQ(GuUTF8ToUTF16("caf\xC3\xA9", 0, wide, 10), 4);
    EXPECT_EQ(std::u16string(wide), u"caf\u00e9"); // terminated by the zeroed range
    EXPECT_EQ(GuUTF8ToUTF16("caf\xC3\xA9", 0, nullptr, 0), 8);
    EXPECT_EQ(GuUTF8ToUTF16("caf\xE9", 0, wide, 10), 0);
    EXPECT_EQ(GuUTF8ToUTF16("", 0, wide, 10), 0);
    EXPECT_EQ(GuUTF8ToUTF16("ab\xE2\x82", 4, wide, 10), 0); // incomplete at the end

    // Measured UTF-16 includes its terminator; an unpaired surrogate stops
    // the measuring walk, while an explicit length converts it leniently.
    char narrow[16];
    EXPECT_EQ(GuUTF16ToAnsi(u"caf\u00e9", 0, narrow, 16), 5);
    EXPECT_STREQ(narrow, "caf\xE9");
    EXPECT_EQ(GuUTF16ToAnsi(u"caf\u00e9\u20ac", 0, nullptr, 0), 8);
    const GWCHAR lone[] = {0x61, 0xD800, 0x62, 0};
    EXPECT_EQ(GuUTF16ToAnsi(lone, 0, narrow, 16), 0);
    EXPECT_EQ(GuUTF16ToAnsi(lone, 3, narrow, 16), 5);
    EXPECT_STREQ(narrow, "a\xED\xA0\x80"
                         "b");
    EXPECT_EQ(GuUTF16ToUTF8(u"\u00e9\U0001F600", 0, narrow, 16), 7);
    EXPECT_STREQ(narrow, "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(GuUTF16ToUTF8(u"\u20ac", 0, narrow, 3), 0); // no room for the terminator
    EXPECT_EQ(GuUTF16ToUTF8(u"\u20ac", 0, nullptr, 0), 4);
}

// Without an application every switch reads its default: the system
// conversion, in the ANSI code page. Each row names the page it describes;
// the rows of the page the process runs in are checked.
TEST(GuConvEntryPoints, SystemConversionByDefault)
{
    EXPECT_TRUE(GuUseSystemConversion());
    enum Way { Both, ToWide, ToNarrow };
    struct Row {
        unsigned codePage;
        Way way;
        std::string narrow;
        std::u16string wide;
    } rows[] = {
        {65001, Both, "abc", u"abc"},
        {65001, Both, "caf\xC3\xA9", u"caf\u00e9"},
        {65001, Both, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00e9\u20ac\U0001F600"},
        {65001, ToWide, "caf\xE9", u"caf\ufffd"}, // a lead without its sequence
        {65001, ToNarrow,
         "a\xEF\xBF\xBD"
         "b",
         Units({0x61, 0xD800, 0x62})}, // a lone surrogate
        {1252, Both, "abc", u"abc"},
        {1252, Both, "caf\xE9", u"caf\u00e9"},
        {1252, Both, "\xE9\x80\x9F\xFF", u"\u00e9\u20ac\u0178\u00ff"},
        {1252, ToNarrow, "a??b", u"a\u65e5\u672cb"}, // characters the page lacks
    };
    const unsigned page = duvuro::os::AnsiCodePage();
    int described = 0;
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& r = rows[i];
        if (r.codePage != page)
            continue;
        ++described;
        if (r.way != ToNarrow) {
            const int units = int(r.wide.size()) + 1;
            std::vector<GWCHAR> wide(size_t(units) + 1, u'#');
            EXPECT_EQ(GuAnsiToUnicodeConv(r.narrow.c_str(), 0, nullptr, 0), units) << "row " << i;
            EXPECT_EQ(GuAnsiToUnicodeConv(r.narrow.c_str(), 0, wide.data(), size_t(units)), units) << "row " << i;
            EXPECT_EQ(std::u16string(wide.data()), r.wide) << "row " << i;
            // One unit short: nothing converts.
            EXPECT_EQ(GuAnsiToUnicodeConv(r.narrow.c_str(), 0, wide.data(), size_t(units) - 1), 0) << "row " << i;
        }
        if (r.way != ToWide) {
            const int bytes = int(r.narrow.size()) + 1;
            std::vector<char> narrow(size_t(bytes) + 1, '#');
            EXPECT_EQ(GuUnicodeToAnsiConv(r.wide.c_str(), 0, nullptr, 0), bytes) << "row " << i;
            EXPECT_EQ(GuUnicodeToAnsiConv(r.wide.c_str(), 0, narrow.data(), size_t(bytes)), bytes) << "row " << i;
            EXPECT_EQ(std::string(narrow.data()), r.narrow) << "row " << i;
            // One byte short (no room for the terminator): nothing converts.
            EXPECT_EQ(GuUnicodeToAnsiConv(r.wide.c_str(), 0, narrow.data(), size_t(bytes) - 1), 0) << "row " << i;
        }
    }
    EXPECT_GT(described, 0) << "no row describes the ANSI code page " << page;
}

// ---- UTF-32, the other 8-bit members, the utilities ------------------------------------------

namespace {

std::u32string Values(std::initializer_list<unsigned> list)
{
    std::u32string s;
    for (unsigned u : list)
        s += char32_t(u);
    return s;
}

const unsigned* U32(const std::u32string& s) { return reinterpret_cast<const unsigned*>(s.data()); }

// The UTF-16 form of code points, written out here rather than by the
// engine under test.
std::u16string Utf16Of(const std::u32string& values)
{
    std::u16string units;
    for (char32_t c : values) {
        if (c > 0xFFFF) {
            units += char16_t(0xD800 + ((c - 0x10000) >> 10));
            units += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units += char16_t(c);
        }
    }
    return units;
}

// A run of a member over the whole source into a target of `room` units
// with a spare one behind it; the units written go to *written.
typedef std::function<int(size_t room, size_t* written)> FitRun;

template <typename From, typename To, typename Call>
FitRun FitInto(const From* source, size_t size, Call call)
{
    return [=](size_t room, size_t* n) {
        std::vector<To> out(room + 1);
        const From* s = source;
        To* t = out.data();
        int r = call(&s, source + size, &t, out.data() + room);
        *n = size_t(t - out.data());
        return r;
    };
}

template <typename From, typename To>
FitRun Fit(int (*member)(const From**, const From*, To**, To*), const From* source, size_t size)
{
    return FitInto<From, To>(source, size, member);
}

// Members with a mode run leniently.
template <typename From, typename To>
FitRun Fit(int (*member)(const From**, const From*, To**, To*, int), const From* source, size_t size)
{
    return FitInto<From, To>(source, size, [member](const From** s, const From* se, To** t, To* te) {
        return member(s, se, t, te, GuLenientConversion);
    });
}

} // namespace

TEST(GuConvDetectBom, EveryMark)
{
    struct Row {
        std::string bytes;
        int code;
        size_t length;
    } rows[] = {
        {"\xEF\xBB\xBF", 0x02, 3},
        {"\xEF\xBB\xBFx", 0x02, 3},
        {"\xEF\xBB", 0x00, 0},
        {std::string("\xFF\xFE\0\0", 4), 0x14, 4}, // UTF-32 is tested before UTF-16
        {std::string("\xFF\xFE\0", 3), 0x13, 2},
        {std::string("\xFF\xFE"
                     "A\0",
                     4),
         0x13, 2},
        {std::string("\0\0\xFE\xFF", 4), 0x24, 4},
        {std::string("\0\0\xFE", 3), 0x00, 0},
        {"\xFF\xFE", 0x13, 2},
        {"\xFE\xFF", 0x23, 2},
        {"\xFE", 0x00, 0},
        {"abcd", 0x00, 0},
        {"", 0x00, 0},
    };
    int i = 0;
    for (const Row& r : rows) {
        size_t length = 99;
        EXPECT_EQ(GuDetectBom(reinterpret_cast<const unsigned char*>(r.bytes.data()), r.bytes.size(), &length), r.code)
            << "row " << i;
        EXPECT_EQ(length, r.length) << "row " << i;
        ++i;
    }
    size_t length = 99;
    EXPECT_EQ(GuDetectBom(nullptr, 4, &length), 0);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(GuDetectBom(reinterpret_cast<const unsigned char*>("\xFE\xFF"), 2, nullptr), 0x23);
}

// The reference converter's UTF-8 decoding to UTF-16 and to UTF-32, in both
// modes: legality by the lead byte and the second byte's range.
TEST(GuConvUTF8Decoding, LegalAndIllegal)
{
    struct Row {
        std::string bytes;
        int result;
        std::u32string values;
        size_t consumed;
    } rows[] = {
        {"a\xC2\x80", GuConversionOK, Values({0x61, 0x80}), 3},
        {"\xDF\xBF", GuConversionOK, Values({0x7FF}), 2},
        {"\xE0\xA0\x80", GuConversionOK, Values({0x800}), 3},
        {"\xED\x9F\xBF", GuConversionOK, Values({0xD7FF}), 3},
        {"\xEE\x80\x80", GuConversionOK, Values({0xE000}), 3},
        {"\xEF\xBF\xBF", GuConversionOK, Values({0xFFFF}), 3},
        {"\xF0\x90\x80\x80", GuConversionOK, Values({0x10000}), 4},
        {"\xF4\x8F\xBF\xBF", GuConversionOK, Values({0x10FFFF}), 4},
        // overlong forms
        {"\xC0\xAF", GuSourceIllegal, Values({}), 0},
        {"\xC1\xBF", GuSourceIllegal, Values({}), 0},
        {"x\xE0\x80\xAF", GuSourceIllegal, Values({0x78}), 1},
        {"\xE0\x9F\xBF", GuSourceIllegal, Values({}), 0},
        {"\xF0\x8F\xBF\xBF", GuSourceIllegal, Values({}), 0},
        // surrogates
        {"\xED\xA0\x80", GuSourceIllegal, Values({}), 0},
        {"\xED\xBF\xBF", GuSourceIllegal, Values({}), 0},
        // above U+10FFFF, and the five- and six-byte forms
        {"\xF4\x90\x80\x80", GuSourceIllegal, Values({}), 0},
        {"\xF5\x80\x80\x80", GuSourceIllegal, Values({}), 0},
        {"\xF8\x88\x80\x80\x80", GuSourceIllegal, Values({}), 0},
        {"\xFC\x84\x80\x80\x80\x80", GuSourceIllegal, Values({}), 0},
        // stray and missing continuation bytes
        {"\x80", GuSourceIllegal, Values({}), 0},
        {"ab\xBF", GuSourceIllegal, Values({0x61, 0x62}), 2},
        {"\xC3\x28", GuSourceIllegal, Values({}), 0},
        {"\xE2\x28\xA1", GuSourceIllegal, Values({}), 0},
        // truncated at the end
        {"\xC3", GuSourceExhausted, Values({}), 0},
        {"a\xE2\x82", GuSourceExhausted, Values({0x61}), 1},
        {"\xF0\x9F\x98", GuSourceExhausted, Values({}), 0},
        {"\xF8\x88\x80\x80", GuSourceExhausted, Values({}), 0},
    };
    int i = 0;
    for (const Row& r : rows) {
        for (int mode : {GuStrictConversion, GuLenientConversion}) {
            std::vector<GWCHAR> out16(16, 0xFFFF);
            std::vector<unsigned> out32(16, 0xFFFFFFFF);
            const char* s = r.bytes.data();
            GWCHAR* t16 = out16.data();
            EXPECT_EQ(GuConvertUTF8ToUTF16(&s, s + r.bytes.size(), &t16, out16.data() + 16, mode), r.result)
                << "row " << i << " mode " << mode;
            EXPECT_EQ(size_t(s - r.bytes.data()), r.consumed) << "row " << i;
            const std::u16string expected16 = Utf16Of(r.values);
            EXPECT_EQ(std::u16string(out16.data(), t16), expected16) << "row " << i;

            s = r.bytes.data();
            unsigned* t32 = out32.data();
            EXPECT_EQ(GuConvertUTF8ToUTF32(&s, s + r.bytes.size(), &t32, out32.data() + 16, mode), r.result)
                << "row " << i << " mode " << mode;
            EXPECT_EQ(size_t(s - r.bytes.data()), r.consumed) << "row " << i;
            EXPECT_EQ(std::u32string(out32.begin(), out32.begin() + (t32 - out32.data())), r.values) << "row " << i;

            // The counting pass needs exactly what the conversion writes.
            s = r.bytes.data();
            EXPECT_EQ(GuConvertUTF8ToUTF16(&s, s + r.bytes.size(), nullptr, nullptr, mode), int(2 * expected16.size()))
                << "row " << i;
            s = r.bytes.data();
            EXPECT_EQ(GuConvertUTF8ToUTF32(&s, s + r.bytes.size(), nullptr, nullptr, mode), int(4 * r.values.size()))
                << "row " << i;
        }
        ++i;
    }
}

// Lone surrogates: copied in lenient mode, refused in strict mode; a high
// surrogate as the last unit may still be completed.
TEST(GuConvUTF16ToUTF32, Surrogates)
{
    struct Row {
        std::u16string units;
        int mode;
        int result;
        std::u32string values;
        size_t consumed;
    } rows[] = {
        {u"a\U0001F600b", GuStrictConversion, GuConversionOK, Values({0x61, 0x1F600, 0x62}), 4},
        {Units({0xD800, 0x41}), GuLenientConversion, GuConversionOK, Values({0xD800, 0x41}), 2},
        {Units({0xD800, 0x41}), GuStrictConversion, GuSourceIllegal, Values({}), 0},
        {Units({0x41, 0xDC00}), GuLenientConversion, GuConversionOK, Values({0x41, 0xDC00}), 2},
        {Units({0x41, 0xDC00}), GuStrictConversion, GuSourceIllegal, Values({0x41}), 1},
        {Units({0xD800, 0xD800, 0xDC00}), GuLenientConversion, GuConversionOK, Values({0xD800, 0x10000}), 3},
        {Units({0x41, 0xDBFF}), GuLenientConversion, GuSourceExhausted, Values({0x41}), 1},
        {Units({0x41, 0xDBFF}), GuStrictConversion, GuSourceExhausted, Values({0x41}), 1},
    };
    int i = 0;
    for (const Row& r : rows) {
        std::vector<unsigned> out(8, 0xFFFFFFFF);
        const GWCHAR* s = r.units.data();
        unsigned* t = out.data();
        EXPECT_EQ(GuConvertUTF16ToUTF32(&s, s + r.units.size(), &t, out.data() + 8, r.mode), r.result) << "row " << i;
        EXPECT_EQ(std::u32string(out.begin(), out.begin() + (t - out.data())), r.values) << "row " << i;
        EXPECT_EQ(size_t(s - r.units.data()), r.consumed) << "row " << i;
        s = r.units.data();
        GuConvertUTF16ToUTF32(&s, s + r.units.size(), nullptr, nullptr, r.mode);
        EXPECT_EQ(size_t(s - r.units.data()), r.consumed) << "row " << i << " counting";
        ++i;
    }
}

// UTF-32 values out of range and surrogate values, into each target form.
TEST(GuConvUTF32Source, OutOfRangeAndSurrogates)
{
    enum Member { To16, To8, ToAnsi };
    struct Row {
        Member member;
        std::u32string values;
        int mode;
        int result;
        std::string bytes; // UTF-16 targets: the units' bytes, little-endian
        size_t consumed;
    } rows[] = {
        {To16, Values({0x41, 0x110000, 0x42}), GuStrictConversion, GuSourceIllegal, std::string("A\0B\0", 4), 3},
        {To16, Values({0x41, 0x110000, 0x42}), GuLenientConversion, GuConversionOK,
         std::string("A\0\xFD\xFF"
                     "B\0",
                     6),
         3},
        {To16, Values({0x41, 0xD800, 0x42}), GuStrictConversion, GuSourceIllegal, std::string("A\0", 2), 1},
        {To16, Values({0xDFFF}), GuLenientConversion, GuConversionOK, "\xFD\xFF", 1},
        {To16, Values({0x1F600}), GuStrictConversion, GuConversionOK, std::string("\x3D\xD8\x00\xDE", 4), 1},
        {To16, Values({0xFFFFFFFF}), GuLenientConversion, GuConversionOK, "\xFD\xFF", 1},
        {To8, Values({0x41, 0x110000, 0x42}), GuStrictConversion, GuSourceIllegal,
         "A\xEF\xBF\xBD"
         "B",
         3},
        {To8, Values({0x41, 0x110000, 0x42}), GuLenientConversion, GuSourceIllegal,
         "A\xEF\xBF\xBD"
         "B",
         3},
        {To8, Values({0x41, 0xD800}), GuStrictConversion, GuSourceIllegal, "A", 1},
        {To8, Values({0xD800}), GuLenientConversion, GuConversionOK, "\xED\xA0\x80", 1},
        {To8, Values({0xE9, 0x20AC, 0x1F600}), GuStrictConversion, GuConversionOK,
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 3},
        {ToAnsi, Values({0xE9, 0x20AC, 0x1F600}), GuStrictConversion, GuConversionOK,
         "\xE9\xE2\x82\xAC\xF0\x9F\x98\x80", 3},
        {ToAnsi, Values({0x110000}), GuStrictConversion, GuConversionOK, "\xEF\xBF\xBD", 1},
        {ToAnsi, Values({0x41, 0xDC00}), GuStrictConversion, GuSourceIllegal, "A", 1},
        {ToAnsi, Values({0xDC00}), GuLenientConversion, GuConversionOK, "\xED\xB0\x80", 1},
    };
    int i = 0;
    for (const Row& r : rows) {
        const unsigned* s = U32(r.values);
        const unsigned* end = s + r.values.size();
        std::string got;
        int result;
        if (r.member == To16) {
            GWCHAR out[8];
            GWCHAR* t = out;
            result = GuConvertUTF32ToUTF16(&s, end, &t, out + 8, r.mode);
            for (GWCHAR* u = out; u < t; ++u) {
                got += char(*u & 0xFF);
                got += char(*u >> 8);
            }
        } else {
            char out[16];
            char* t = out;
            result = (r.member == To8 ? GuConvertUTF32ToUTF8 : GuConvertUTF32ToAnsi)(&s, end, &t, out + 16, r.mode);
            got.assign(out, t);
        }
        EXPECT_EQ(result, r.result) << "row " << i;
        EXPECT_EQ(got, r.bytes) << "row " << i;
        EXPECT_EQ(size_t(s - U32(r.values)), r.consumed) << "row " << i;
        ++i;
    }
}

// The room rule of each member: an exact fit is done, except for the 8-bit
// decoders to UTF-16 and UTF-32, which report a target that the last unit
// filled; one unit less stops with 2 before the character that does not fit.
TEST(GuConvTargets, ExactFit)
{
    const std::string ansi = "caf\xC3\xA9";
    const std::u16string wide = u"caf\u00e9\U0001F600";
    const std::u32string values = Values({0x63, 0xE9, 0x1F600});
    struct Row {
        const char* name;
        int exactResult;
        FitRun run;
        size_t exact;
    } rows[] = {
        {"AnsiToUTF16", GuTargetExhausted, Fit(GuConvertAnsiToUTF16, ansi.data(), ansi.size()), 4},
        {"AnsiToUTF32", GuTargetExhausted, Fit(GuConvertAnsiToUTF32, ansi.data(), ansi.size()), 4},
        {"AnsiToUTF8", GuConversionOK, Fit(GuConvertAnsiToUTF8, ansi.data(), ansi.size()), 5},
        {"AnsiToAnsi", GuConversionOK, Fit(GuConvertAnsiToAnsi, ansi.data(), ansi.size()), 5},
        {"UTF8ToUTF16", GuConversionOK, Fit(GuConvertUTF8ToUTF16, ansi.data(), ansi.size()), 4},
        {"UTF8ToUTF32", GuConversionOK, Fit(GuConvertUTF8ToUTF32, ansi.data(), ansi.size()), 4},
        {"UTF16ToUTF8", GuConversionOK, Fit(GuConvertUTF16ToUTF8, wide.data(), wide.size()), 9},
        {"UTF16ToAnsi", GuConversionOK, Fit(GuConvertUTF16ToAnsi, wide.data(), wide.size()), 8},
        {"UTF16ToUTF32", GuConversionOK, Fit(GuConvertUTF16ToUTF32, wide.data(), wide.size()), 5},
        {"UTF32ToUTF16", GuConversionOK, Fit(GuConvertUTF32ToUTF16, U32(values), values.size()), 4},
        {"UTF32ToUTF8", GuConversionOK, Fit(GuConvertUTF32ToUTF8, U32(values), values.size()), 7},
        {"UTF8ToAnsi", GuConversionOK, Fit(GuConvertUTF8ToAnsi, ansi.data(), ansi.size()), 4},
        {"UTF32ToAnsi", GuConversionOK, Fit(GuConvertUTF32ToAnsi, U32(values), values.size()), 6},
    };
    for (const Row& r : rows) {
        size_t written = 0;
        EXPECT_EQ(r.run(r.exact, &written), r.exactResult) << r.name;
        EXPECT_EQ(written, r.exact) << r.name;
        EXPECT_EQ(r.run(r.exact - 1, &written), GuTargetExhausted) << r.name << " one short";
        // The last character is two units or several bytes (or, for the
        // 8-bit decoders, the unit that fills the target): nothing of it is
        // written.
        EXPECT_LT(written, r.exact) << r.name << " one short";
    }
    // The UTF-8 to 8-bit member stops without an error at an incomplete or
    // ill-formed sequence: what came before it is the result.
    const struct {
        std::string bytes;
        std::string written;
    } stops[] = {{"ab\xE2\x82", "ab"},
                 {"ab\xFF"
                  "cd",
                  "ab"},
                 {"ab\xC3(", "ab"},
                 {"\xED\xA0\x80", ""}};
    int i = 0;
    for (const auto& r : stops) {
        char out[16];
        const char* s = r.bytes.data();
        char* t = out;
        EXPECT_EQ(GuConvertUTF8ToAnsi(&s, s + r.bytes.size(), &t, out + 16), GuConversionOK) << "row " << i;
        EXPECT_EQ(std::string(out, t), r.written) << "row " << i;
        EXPECT_EQ(size_t(s - r.bytes.data()), r.written.size()) << "row " << i;
        ++i;
    }
}

// 8-bit input: any byte that does not start a legal UTF-8 sequence is the
// character of the same value, whatever follows it.
TEST(GuConvAnsiDecoding, EveryByte)
{
    for (unsigned b = 1; b < 256; ++b) {
        const bool lead = b >= 0xC2 && b <= 0xF4;
        // followed by a byte that continues no sequence
        const char pair[2] = {char(b), 'x'};
        GWCHAR out16[4] = {};
        const char* s = pair;
        GWCHAR* t = out16;
        EXPECT_EQ(GuConvertAnsiToUTF16(&s, pair + 2, &t, out16 + 4, GuLenientConversion), GuConversionOK)
            << "byte " << b;
        EXPECT_EQ(std::u16string(out16, t), std::u16string({char16_t(b), u'x'})) << "byte " << b;

        unsigned out32[4] = {};
        s = pair;
        unsigned* t32 = out32;
        EXPECT_EQ(GuConvertAnsiToUTF32(&s, pair + 2, &t32, out32 + 4, GuLenientConversion), GuConversionOK)
            << "byte " << b;
        EXPECT_EQ(std::u32string(reinterpret_cast<char32_t*>(out32), t32 - out32), std::u32string({char32_t(b), U'x'}))
            << "byte " << b;

        char out8[8];
        s = pair;
        char* t8 = out8;
        EXPECT_EQ(GuConvertAnsiToUTF8(&s, pair + 2, &t8, out8 + 8, GuLenientConversion), GuConversionOK)
            << "byte " << b;
        unsigned char expected[3];
        size_t n = 0;
        if (b < 0x80) {
            expected[n++] = (unsigned char)b;
        } else {
            expected[n++] = (unsigned char)(0xC0 | (b >> 6));
            expected[n++] = (unsigned char)(0x80 | (b & 0x3F));
        }
        expected[n++] = 'x';
        EXPECT_EQ(std::string(out8, t8), std::string(reinterpret_cast<char*>(expected), n)) << "byte " << b;

        // alone at the end of the source: only a lead byte may wait for more,
        // in all three decoders
        const int alone = lead ? GuSourceExhausted : GuConversionOK;
        s = pair;
        t = out16;
        EXPECT_EQ(GuConvertAnsiToUTF16(&s, pair + 1, &t, out16 + 4, GuLenientConversion), alone) << "byte " << b;
        if (!lead) {
            EXPECT_EQ(out16[0], GWCHAR(b)) << "byte " << b;
        }
        s = pair;
        t32 = out32;
        EXPECT_EQ(GuConvertAnsiToUTF32(&s, pair + 1, &t32, out32 + 4, GuLenientConversion), alone) << "byte " << b;
        EXPECT_EQ(t32 - out32, lead ? 0 : 1) << "byte " << b;
        s = pair;
        t8 = out8;
        EXPECT_EQ(GuConvertAnsiToUTF8(&s, pair + 1, &t8, out8 + 8, GuLenientConversion), alone) << "byte " << b;
        EXPECT_EQ(t8 - out8, lead ? 0 : b < 0x80 ? 1 : 2) << "byte " << b;

        // and back: U+0000-U+00FF are single bytes
        const GWCHAR unit[1] = {GWCHAR(b)};
        const GWCHAR* u = unit;
        t8 = out8;
        EXPECT_EQ(GuConvertUTF16ToAnsi(&u, unit + 1, &t8, out8 + 8, GuStrictConversion), GuConversionOK);
        EXPECT_EQ(std::string(out8, t8), std::string(1, char(b))) << "byte " << b;
    }
}

// A sequence cut by the source end: the three 8-bit decoders wait for more
// bytes (1, cursor at the lead byte) only when the bytes up to the end are a
// legal but incomplete UTF-8 sequence; any other lead byte there is the
// character of the same value, so the final Latin-1 character of a text
// measured with its terminator is decoded.
TEST(GuConvAnsiDecoding, SequenceCutByTheEnd)
{
    struct Row {
        std::string bytes;
        int result;
        std::u32string values;
        std::string utf8;
        size_t consumed;
    } rows[] = {
        {"caf\xC3\xA9", GuConversionOK, Values({0x63, 0x61, 0x66, 0xE9}), "caf\xC3\xA9", 5},
        {"caf\xE9 au", GuConversionOK, Values({0x63, 0x61, 0x66, 0xE9, 0x20, 0x61, 0x75}), "caf\xC3\xA9 au", 7},
        {std::string("caf\xE9\0", 5), GuConversionOK, Values({0x63, 0x61, 0x66, 0xE9, 0}),
         std::string("caf\xC3\xA9\0", 6), 5},
        {"x\xFF", GuConversionOK, Values({0x78, 0xFF}), "x\xC3\xBF", 2},
        {"x\xF8\x88", GuConversionOK, Values({0x78, 0xF8, 0x88}), "x\xC3\xB8\xC2\x88", 3},
        {"\xFFxxxxx", GuConversionOK, Values({0xFF, 0x78, 0x78, 0x78, 0x78, 0x78}), "\xC3\xBFxxxxx", 6},
        {"\xC3(", GuConversionOK, Values({0xC3, 0x28}), "\xC3\x83(", 2},
        {"a\xED\xA0", GuConversionOK, Values({0x61, 0xED, 0xA0}), "a\xC3\xAD\xC2\xA0", 3}, // no legal prefix
        {std::string("\xE2\x82\0", 3), GuConversionOK, Values({0xE2, 0x82, 0}), std::string("\xC3\xA2\xC2\x82\0", 5),
         3},
        {"\xF0\x9F\x98\x80", GuConversionOK, Values({0x1F600}), "\xF0\x9F\x98\x80", 4},
        // legal so far: more bytes may follow
        {"caf\xE9", GuSourceExhausted, Values({0x63, 0x61, 0x66}), "caf", 3},
        {"ab\xE2\x82", GuSourceExhausted, Values({0x61, 0x62}), "ab", 2},
        {"x\xF0\x9F\x98", GuSourceExhausted, Values({0x78}), "x", 1},
    };
    int i = 0;
    for (const Row& r : rows) {
        const std::u16string wide = Utf16Of(r.values);
        const char* end = r.bytes.data() + r.bytes.size();

        std::vector<GWCHAR> out16(16, 0xFFFF);
        const char* s = r.bytes.data();
        GWCHAR* t = out16.data();
        EXPECT_EQ(GuConvertAnsiToUTF16(&s, end, &t, out16.data() + 16, GuLenientConversion), r.result) << "row " << i;
        EXPECT_EQ(std::u16string(out16.data(), t), wide) << "row " << i;
        EXPECT_EQ(size_t(s - r.bytes.data()), r.consumed) << "row " << i;

        std::vector<unsigned> out(16, 0xFFFFFFFF);
        s = r.bytes.data();
        unsigned* t32 = out.data();
        EXPECT_EQ(GuConvertAnsiToUTF32(&s, end, &t32, out.data() + 16, GuLenientConversion), r.result) << "row " << i;
        EXPECT_EQ(std::u32string(out.begin(), out.begin() + (t32 - out.data())), r.values) << "row " << i;
        EXPECT_EQ(size_t(s - r.bytes.data()), r.consumed) << "row " << i;
        for (size_t k = size_t(t32 - out.data()); k < 16; ++k)
            EXPECT_EQ(out[k], 0u) << "row " << i << " unit " << k << " not zeroed";
        s = r.bytes.data();
        EXPECT_EQ(GuConvertAnsiToUTF32(&s, end, nullptr, nullptr, GuLenientConversion), int(4 * r.values.size()))
            << "row " << i << " counting";

        char bytes[32];
        s = r.bytes.data();
        char* t8 = bytes;
        EXPECT_EQ(GuConvertAnsiToUTF8(&s, end, &t8, bytes + 32, GuLenientConversion), r.result) << "row " << i;
        EXPECT_EQ(std::string(bytes, t8), r.utf8) << "row " << i;
        EXPECT_EQ(size_t(s - r.bytes.data()), r.consumed) << "row " << i;
        s = r.bytes.data();
        EXPECT_EQ(GuConvertAnsiToUTF8(&s, end, nullptr, nullptr, GuLenientConversion), int(r.utf8.size()))
            << "row " << i << " counting";
        ++i;
    }
}

// The twelve wrappers: measuring, counting in bytes, and the amount written.
TEST(GuConvWrappers, EveryDirection)
{
    const char ansi[] = "caf\xE9 \xE2\x82\xAC"; // 8-bit: Latin-1 byte and a UTF-8 euro
    const char utf8[] = "caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80";
    const GWCHAR wide[] = u"caf\u00e9 \u20ac\U0001F600";
    const std::u32string values = Values({0x63, 0x61, 0x66, 0xE9, 0x20, 0x20AC, 0x1F600, 0});
    const unsigned* v = U32(values);

    struct Row {
        const char* name;
        std::function<int(bool count)> run; // converts (or counts) into a roomy target
        int written;                        // units or bytes written
        int unitSize;
    } rows[] = {
        {"AnsiToUTF16",
         [&](bool c) {
             GWCHAR o[32];
             return GuAnsiToUTF16(ansi, 0, c ? nullptr : o, c ? 0 : 32);
         },
         7, 2},
        {"AnsiToUTF32",
         [&](bool c) {
             unsigned o[32];
             return GuAnsiToUTF32(ansi, 0, c ? nullptr : o, c ? 0 : 32);
         },
         7, 4},
        {"AnsiToUTF8",
         [&](bool c) {
             char o[32];
             return GuAnsiToUTF8(ansi, 0, c ? nullptr : o, c ? 0 : 32);
         },
         10, 1},
        {"UTF16ToAnsi",
         [&](bool c) {
             char o[32];
             return GuUTF16ToAnsi(wide, 0, c ? nullptr : o, 32);
         },
         13, 1},
        {"UTF16ToUTF32",
         [&](bool c) {
             unsigned o[32];
             return GuUTF16ToUTF32(wide, 0, c ? nullptr : o, 32);
         },
         8, 4},
        {"UTF16ToUTF8",
         [&](bool c) {
             char o[32];
             return GuUTF16ToUTF8(wide, 0, c ? nullptr : o, 32);
         },
         14, 1},
        {"UTF32ToAnsi",
         [&](bool c) {
             char o[32];
             return GuUTF32ToAnsi(v, 0, c ? nullptr : o, 32);
         },
         12, 1},
        {"UTF32ToUTF16",
         [&](bool c) {
             GWCHAR o[32];
             return GuUTF32ToUTF16(v, 0, c ? nullptr : o, 32);
         },
         8, 2},
        {"UTF32ToUTF8",
         [&](bool c) {
             char o[32];
             return GuUTF32ToUTF8(v, 0, c ? nullptr : o, 32);
         },
         13, 1},
        {"UTF8ToAnsi",
         [&](bool c) {
             char o[32];
             return GuUTF8ToAnsi(utf8, 0, c ? nullptr : o, c ? 0 : 32);
         },
         12, 1},
        {"UTF8ToUTF16",
         [&](bool c) {
             GWCHAR o[32];
             return GuUTF8ToUTF16(utf8, 0, c ? nullptr : o, c ? 0 : 32);
         },
         8, 2},
        {"UTF8ToUTF32",
         [&](bool c) {
             unsigned o[32];
             return GuUTF8ToUTF32(utf8, 0, c ? nullptr : o, c ? 0 : 32);
         },
         7, 4},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.run(false), r.written) << r.name;
        EXPECT_EQ(r.run(true), r.written * r.unitSize) << r.name << " counting";
    }

    // What the new directions write, terminated by the zeroed target.
    unsigned out32[16];
    EXPECT_EQ(GuAnsiToUTF32(ansi, 0, out32, 16), 7);
    EXPECT_EQ(std::u32string(reinterpret_cast<char32_t*>(out32)), Values({0x63, 0x61, 0x66, 0xE9, 0x20, 0x20AC}));
    char out8[32];
    EXPECT_EQ(GuAnsiToUTF8(ansi, 0, out8, 32), 10);
    EXPECT_STREQ(out8, "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(GuUTF8ToAnsi(utf8, 0, out8, 32), 12);
    EXPECT_STREQ(out8, "caf\xE9 \xE2\x82\xAC\xF0\x9F\x98\x80");
    GWCHAR out16[16];
    EXPECT_EQ(GuUTF32ToUTF16(v, 0, out16, 16), 8);
    EXPECT_EQ(std::u16string(out16), std::u16string(wide));

    // Refusals: a measured length of 0, a null byte-source target with a
    // size, illegal measured UTF-8, an engine failure.
    EXPECT_EQ(GuAnsiToUTF32("", 1, out32, 16), 1);
    EXPECT_EQ(GuAnsiToUTF32(ansi, 0, nullptr, 16), 0);
    EXPECT_EQ(GuUTF8ToUTF32("caf\xE9", 0, out32, 16), 0);
    EXPECT_EQ(GuUTF8ToAnsi("caf\xE9", 0, nullptr, 0), 0);
    const unsigned none[] = {0};
    EXPECT_EQ(GuUTF32ToUTF8(none, 0, out8, 32), 0);
    const unsigned tooBig[] = {0x41, 0x110000, 0};
    EXPECT_EQ(GuUTF32ToUTF8(tooBig, 0, out8, 32), 0); // written as U+FFFD, but reported
    EXPECT_EQ(GuUTF32ToUTF16(tooBig, 0, out16, 16), 2);
    EXPECT_EQ(std::u16string(out16), u"A\ufffd");
    // A measured 8-bit text is taken with its terminator, which follows the
    // final Latin-1 byte, so that byte is a character in every direction.
    EXPECT_EQ(GuAnsiToUTF16("caf\xE9", 0, out16, 16), 5);
    EXPECT_EQ(std::u16string(out16), u"caf\u00e9");
    EXPECT_EQ(GuAnsiToUTF32("caf\xE9", 0, out32, 16), 5);
    EXPECT_EQ(std::u32string(reinterpret_cast<char32_t*>(out32)), Values({0x63, 0x61, 0x66, 0xE9}));
    EXPECT_EQ(GuAnsiToUTF32("caf\xE9", 0, nullptr, 0), 20);
    EXPECT_EQ(GuAnsiToUTF8("caf\xE9", 0, out8, 32), 6);
    EXPECT_STREQ(out8, "caf\xC3\xA9");
    EXPECT_EQ(GuAnsiToUTF8("caf\xE9", 0, nullptr, 0), 6);
    // Without the terminator the final byte may begin a sequence.
    EXPECT_EQ(GuAnsiToUTF8("caf\xE9", 4, out8, 32), 0);
    EXPECT_EQ(GuAnsiToUTF32("caf\xE9", 4, out32, 16), 0);
    EXPECT_EQ(GuUTF16ToUTF32(nullptr, 0, out32, 16), 0);
    // The UTF-8 to 8-bit wrapper stops at an ill-formed sequence without a
    // failure, so what came before is its result.
    EXPECT_EQ(GuUTF8ToAnsi("ab\xFF"
                           "cd",
                           5, out8, 32),
              2);
    EXPECT_STREQ(out8, "ab");
    // A character that does not fit is a failure, not a shorter result.
    EXPECT_EQ(GuUTF8ToAnsi("abcdef", 6, out8, 3), 0);
    EXPECT_EQ(GuUTF8ToAnsi("caf\xE2\x82\xAC", 6, out8, 5), 0);
    EXPECT_EQ(GuUTF8ToAnsi("abcdef", 6, out8, 6), 6);
    EXPECT_EQ(std::string(out8, 6), "abcdef");
}

TEST(GuConvStepping, MultiByteAndWide)
{
    struct IncRow {
        const char* bytes;
        int step;
    } incRows[] = {{"A", 1},
                   {"\x80", 1},
                   {"\xC3\xA9", 2},
                   {"\xE2\x82\xAC", 3},
                   {"\xF0\x9F\x98\x80", 4},
                   {"\xF8\x88\x80\x80\x80", 5},
                   {"\xFC", 1},
                   {"\xFF", 1},
                   {"", 1}};
    int i = 0;
    for (const IncRow& r : incRows) {
        EXPECT_EQ(GuMultiByteInc(r.bytes) - r.bytes, r.step) << "row " << i;
        EXPECT_EQ(GuIsMultiByteLead(r.bytes), (unsigned char)r.bytes[0] < 0xFC) << "row " << i;
        ++i;
    }
    EXPECT_EQ(GuMultiByteInc(nullptr), nullptr);
    EXPECT_FALSE(GuIsMultiByteLead(nullptr));

    struct LenRow {
        const char* bytes;
        size_t sequences;
        size_t legalSize;
    } lenRows[] = {
        {"caf\xC3\xA9", 4, 5},
        {"caf\xE9", 4, 0},
        {"ab\xC3", 3, 0}, // a lone final lead counts once and stops
                          // at the terminator
        {"\xE2\x82", 1, 0},
        {"\xF0\x9F\x98\x80!", 2, 5},
        {"\xED\xA0\x80", 1, 0},
        {"\xFC\xFD", 2, 0},
        {"", 0, 0},
    };
    i = 0;
    for (const LenRow& r : lenRows) {
        EXPECT_EQ(GuMultiByteLen(r.bytes), r.sequences) << "row " << i;
        EXPECT_EQ(GuMultiByteSize(r.bytes), r.legalSize) << "row " << i;
        ++i;
    }
    EXPECT_EQ(GuMultiByteLen(nullptr), 0u);
    EXPECT_EQ(GuMultiByteSize(nullptr), 0u);

    struct WideRow {
        std::u16string units;
        size_t characters;
        int firstStep;
    } wideRows[] = {
        {u"a\U0001F600b", 3, 1},
        {u"\U0001F600", 1, 2},
        {Units({0xD800, 0x61}), 2, 1},
        {Units({0xDC00, 0xD800}), 2, 1},
        {Units({0xDBFF, 0xDFFF, 0xDBFF}), 2, 2},
        {u"", 0, 1},
    };
    i = 0;
    for (const WideRow& r : wideRows) {
        EXPECT_EQ(GuWideLen(r.units.c_str()), r.characters) << "row " << i;
        EXPECT_EQ(GuWideInc(r.units.c_str()) - r.units.c_str(), r.firstStep) << "row " << i;
        ++i;
    }
    EXPECT_EQ(GuWideLen(nullptr), 0u);
    EXPECT_EQ(GuWideInc(nullptr), nullptr);
}

TEST(GuConvLegality, WholeTexts)
{
    struct Utf8Row {
        const char* bytes;
        size_t len;
        bool strict;
        bool lenient;
    } utf8Rows[] = {
        {"abc", 0, true, true},        {"a\xC3\xA9", 0, true, true},
        {"a\xC3", 0, false, true}, // the last sequence runs past the end
        {"a\xC3\xA9", 2, false, true}, {"a\xC3\xA9", 3, true, true},
        {"\xC3(", 0, true, true},   // the bytes after a lead are not examined
        {"\xF8xyz", 0, true, true}, // a five-byte lead steps one byte
        {"\xF0\x9F", 0, false, true},  {"", 0, true, true},
    };
    int i = 0;
    for (const Utf8Row& r : utf8Rows) {
        EXPECT_EQ(GuUTF8IsLegalSequence(r.bytes, r.len, true), r.strict) << "row " << i;
        EXPECT_EQ(GuUTF8IsLegalSequence(r.bytes, r.len, false), r.lenient) << "row " << i;
        ++i;
    }
    EXPECT_FALSE(GuUTF8IsLegalSequence(nullptr, 0, false));

    struct UnitRow {
        std::u32string units; // taken as UTF-16 units when they all fit
        size_t count;         // units in range; 0 walks to the zero unit
        bool strict;
        bool lenient;
    } unitRows[] = {
        {Values({0x61, 0xD83D, 0xDE00, 0x62}), 4, true, true},
        {Values({0x61, 0xD83D}), 2, false, true}, // a pair cut by the end
        {Values({0x61, 0xD83D, 0x62}), 3, false, false},
        {Values({0x61, 0xDE00, 0x62}), 3, false, false},
        {Values({0x61, 0xDE00}), 2, false, true},
        {Values({0xD83D}), 1, false, false},          // no legal unit at all
        {Values({0x61, 0xD83D, 0}), 0, false, false}, // an unbounded walk has no cut end
        {Values({0x61, 0x62, 0}), 0, true, true},
        {Values({0}), 0, false, false},
    };
    i = 0;
    for (const UnitRow& r : unitRows) {
        std::vector<uint16_t> u16;
        for (char32_t c : r.units)
            u16.push_back(uint16_t(c));
        // One byte of offset: the data need not be aligned.
        std::vector<unsigned char> raw16(1 + u16.size() * 2), raw32(1 + r.units.size() * 4);
        std::memcpy(raw16.data() + 1, u16.data(), u16.size() * 2);
        std::memcpy(raw32.data() + 1, r.units.data(), r.units.size() * 4);
        const void* p16 = raw16.data() + 1;
        const unsigned* p32 = reinterpret_cast<const unsigned*>(raw32.data() + 1);
        EXPECT_EQ(GuUTF16IsLegalSequence(p16, r.count * 2, true), r.strict) << "row " << i;
        EXPECT_EQ(GuUTF16IsLegalSequence(p16, r.count * 2, false), r.lenient) << "row " << i;
        EXPECT_EQ(GuUTF32IsLegalSequence(p32, r.count * 4, true), r.strict) << "row " << i;
        EXPECT_EQ(GuUTF32IsLegalSequence(p32, r.count * 4, false), r.lenient) << "row " << i;
        ++i;
    }
    const std::u32string beyond = Values({0x61, 0x110000, 0x62});
    EXPECT_FALSE(GuUTF32IsLegalSequence(U32(beyond), 12, false));
    EXPECT_TRUE(GuUTF32IsLegalSequence(U32(beyond), 4, true));
    EXPECT_FALSE(GuUTF32IsLegalSequence(U32(beyond), 3, false)); // no whole unit
    EXPECT_FALSE(GuUTF16IsLegalSequence(nullptr, 4, false));
    EXPECT_FALSE(GuUTF32IsLegalSequence(nullptr, 4, false));
}

TEST(GuConvSniffer, TextKinds)
{
    std::string latinRun = "a";
    for (int k = 0; k < 150; ++k)
        latinRun += "\xC3\xA9"; // the 256-byte window cuts the sequence at byte 255
    latinRun += "b";
    struct Row {
        std::string bytes;
        int selection; // -1: no flags argument (all tests)
        int flags;
        bool result;
    } rows[] = {
        {"a", 0xFF, 0x100, false},
        {"\xEF\xBB\xBF"
         "abc",
         0xFF, 0x24, true},
        {std::string("\xFF\xFE"
                     "a\0",
                     4),
         0xFF, 0x28, true},
        {std::string("\xFE\xFF\0a", 4), 0xFF, 0x28, true},
        {std::string("\xFE\xFF\0a", 4), 0x2FF, 0x228, true},
        {std::string("\xFF\xFE\0\0"
                     "a\0\0\0",
                     8),
         0xFF, 0x72, true},
        {"hello world!", 0xFF, 0x04, true},
        {"hello world!", -1, 0x04, true},
        {std::string("h\0e\0l\0l\0o\0", 10), 0xFF, 0x0A, true},
        {std::string("h\0\0\0i\0\0\0", 8), 0xFF, 0x52, true},
        {std::string("h\0e\0", 4), 0x04, 0x00, false},
        {"abc", 0xFF, 0x84, false},
        {latinRun, 0xFF, 0x04, true},
        {latinRun.substr(0, 256), 0x04, 0x00, false}, // cut by the real end
        {"ab", 0x00, 0x00, false},
    };
    int i = 0;
    for (const Row& r : rows) {
        int flags = r.selection;
        const bool result = GuStringIsUnicode(r.bytes.data(), int(r.bytes.size()), r.selection < 0 ? nullptr : &flags);
        EXPECT_EQ(result, r.result) << "row " << i;
        if (r.selection >= 0) {
            EXPECT_EQ(flags, r.flags) << "row " << i;
        }
        ++i;
    }

    const char text[] = "\xEF\xBB\xBF"
                        "abcd";
    struct SkipRow {
        unsigned flags;
        int skipped;
    } skipRows[] = {{0x04, 3}, {0x24, 3}, {0x08, 2}, {0x28, 2}, {0x0C, 2}, {0x10, 4}, {0x30, 4}, {0x02, 0}, {0x00, 0}};
    i = 0;
    for (const SkipRow& r : skipRows) {
        EXPECT_EQ(static_cast<const char*>(GuStringSkipBOM(r.flags, text)) - text, r.skipped) << "row " << i;
        ++i;
    }
    EXPECT_EQ(GuStringSkipBOM(0x04, nullptr), nullptr);
}

// ---- GuConversionAllocator and the start-up probe ----------------------------------------------

// Rows that go through the system conversion name the ANSI code page they
// expect: POSIX answers 65001, Wine 1252; other pages skip them.
TEST(GuConversionAllocator, Results)
{
    const unsigned page = duvuro::os::AnsiCodePage();
    struct Row {
        unsigned page;
        const char* narrow;
        std::u16string wide;
    } rows[] = {
        {65001, "caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00e9 \u20ac"},
        {1252, "caf\xE9 \x80", u"caf\u00e9 \u20ac"},
        {0, "plain", u"plain"},
    };
    GuConversionAllocator conv;
    int i = 0;
    for (const Row& r : rows) {
        if (r.page && r.page != page) {
            ++i;
            continue;
        }
        const GWCHAR* w = conv.AnsiToUnicode(r.narrow);
        ASSERT_NE(w, nullptr) << "row " << i;
        EXPECT_EQ(std::u16string(w), r.wide) << "row " << i;
        const char* n = conv.UnicodeToAnsi(r.wide.c_str());
        ASSERT_NE(n, nullptr) << "row " << i;
        EXPECT_STREQ(n, r.narrow) << "row " << i;
        ++i;
    }
    EXPECT_EQ(conv.AnsiToUnicode(nullptr), nullptr);
    EXPECT_EQ(conv.UnicodeToAnsi(nullptr), nullptr);
    EXPECT_STREQ(conv.UnicodeToAnsi(u""), "");

    // The UTF-8 forms go through the engine on every platform.
    EXPECT_STREQ(conv.AnsiToUtf8("caf\xE9 au lait", 0), "caf\xC3\xA9 au lait");
    EXPECT_STREQ(conv.AnsiToUtf8("caf\xC3\xA9", -1), "caf\xC3\xA9");
    EXPECT_STREQ(conv.AnsiToUtf8("abcdef", 3), "abc");
    // A final Latin-1 byte is followed by the terminator, so it is a
    // character; cut off before the terminator it may begin a sequence.
    EXPECT_STREQ(conv.AnsiToUtf8("caf\xE9", 0), "caf\xC3\xA9");
    EXPECT_STREQ(conv.AnsiToUtf8("caf\xE9", -1), "caf\xC3\xA9");
    EXPECT_EQ(conv.AnsiToUtf8("caf\xE9", 4), nullptr);
    EXPECT_EQ(conv.AnsiToUtf8(nullptr, 0), nullptr);
    EXPECT_STREQ(conv.UnicodeToUtf8(u"\u00e9\U0001F600", -1), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_STREQ(conv.UnicodeToUtf8(u"abcdef", 2), "ab");
    const GWCHAR lone[] = {0x61, 0xDC00, 0};
    EXPECT_EQ(conv.UnicodeToUtf8(lone, 0), nullptr);
    EXPECT_STREQ(conv.UnicodeToUtf8(lone, 2), "a\xED\xB0\x80");

    // The macro conversions copy text of the expected width.
    EXPECT_STREQ(conv.GCHARToAnsi("narrow", __FILE__, __LINE__), "narrow");
    EXPECT_EQ(std::u16string(conv.GCHARToUnicode(u"wide", __FILE__, __LINE__)), u"wide");
    EXPECT_EQ(std::u16string(conv.GCHARToUnicode("plain", __FILE__, __LINE__)), u"plain");
    EXPECT_STREQ(conv.GCHARToAnsi(u"plain", __FILE__, __LINE__), "plain");
    EXPECT_EQ(conv.GCHARToAnsi(static_cast<const char*>(nullptr), __FILE__, __LINE__), nullptr);
    EXPECT_EQ(conv.GCHARToUnicode(static_cast<const GWCHAR*>(nullptr), __FILE__, __LINE__), nullptr);

    // Every block is aligned and stays valid while the allocator lives.
    void* blocks[8];
    for (void*& b : blocks) {
        b = conv.Allocate(3);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
        std::memset(b, 0x5A, 3);
    }
}

// Without an application the probe changes no variable; the 8-bit side of
// the entry points stays the ANSI code page.
TEST(GuConvEntryPoints, StartUpProbe)
{
    EXPECT_TRUE(GuInitUtf8CodePage());
    EXPECT_TRUE(GuUseSystemConversion());
    GWCHAR wide[8] = {};
    EXPECT_EQ(GuAnsiToUnicodeConv("abc", 0, wide, 8), 4);
    EXPECT_EQ(std::u16string(wide), u"abc");
}
