// The converter engine, its wrappers and the ANSI entry points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "duvuro/guconv.h"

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
        {"\x80", 1, false},             // a continuation byte cannot lead
        {"\xC1", 1, false},             // overlong lead
        {"\xE9", 1, true},              // a lead alone is checked as a lead only
        {"\xF5", 1, false},             // beyond U+10FFFF
        {"\xC2\x80", 2, true},
        {"\xC3\x28", 2, false},
        {"\xC0\xAF", 2, false},
        {"\xE0\xA0\x80", 3, true},
        {"\xE0\x9F\xBF", 3, false},     // overlong after E0
        {"\xED\x9F\xBF", 3, true},
        {"\xED\xA0\x80", 3, false},     // surrogate after ED
        {"\xE2\x82\xAC", 3, true},
        {"\xE2\x82\x41", 3, false},
        {"\xF0\x90\x80\x80", 4, true},
        {"\xF0\x8F\xBF\xBF", 4, false}, // overlong after F0
        {"\xF4\x8F\xBF\xBF", 4, true},
        {"\xF4\x90\x80\x80", 4, false}, // above U+10FFFF after F4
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
        EXPECT_EQ(GuConvertUTF8ToUTF16(&s, s + r.bytes.size(), &t, out.data() + r.room, GuLenientConversion),
                  r.result)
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
        {Ansi, Units({0xD800, 0x41}), GuLenientConversion, 10, GuConversionOK, "\xED\xA0\x80" "A", 2},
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
    EXPECT_STREQ(narrow, "a\xED\xA0\x80" "b");
    EXPECT_EQ(GuUTF16ToUTF8(u"\u00e9\U0001F600", 0, narrow, 16), 7);
    EXPECT_STREQ(narrow, "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(GuUTF16ToUTF8(u"\u20ac", 0, narrow, 3), 0); // no room for the terminator
    EXPECT_EQ(GuUTF16ToUTF8(u"\u20ac", 0, nullptr, 0), 4);
}

// Without an application every switch reads its default: the system
// conversion, in the ANSI code page.
TEST(GuConvEntryPoints, SystemConversionByDefault)
{
    EXPECT_TRUE(GuUseSystemConversion());
    GWCHAR wide[8] = {};
    char narrow[16] = {};
#ifndef _WIN32
    // POSIX answers as code page 65001.
    EXPECT_EQ(GuAnsiToUnicodeConv("caf\xC3\xA9", 0, nullptr, 0), 5);
    EXPECT_EQ(GuAnsiToUnicodeConv("caf\xC3\xA9", 0, wide, 8), 5);
    EXPECT_EQ(std::u16string(wide), u"caf\u00e9");
    EXPECT_EQ(GuUnicodeToAnsiConv(u"\u00e9\u20ac\U0001F600", 0, narrow, 16), 10);
    EXPECT_STREQ(narrow, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(GuUnicodeToAnsiConv(u"\u20ac", 0, narrow, 3), 0);
#endif
    EXPECT_EQ(GuAnsiToUnicodeConv("abc", 0, wide, 8), 4);
    EXPECT_EQ(std::u16string(wide), u"abc");
    EXPECT_EQ(GuUnicodeToAnsiConv(u"abc", 0, nullptr, 0), 4);
    EXPECT_EQ(GuUnicodeToAnsiConv(u"abc", 0, narrow, 16), 4);
    EXPECT_STREQ(narrow, "abc");
}
