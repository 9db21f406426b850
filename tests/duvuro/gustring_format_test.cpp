// GuString from numbers and bytes, and formats longer than their estimate.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "duvuro/gunumber.h"
#include "duvuro/gustring.h"

namespace {

std::u16string Text(const GuString& s) { return std::u16string(static_cast<const GWCHAR*>(s), size_t(s.GetLength())); }

} // namespace

TEST(GuStringFromNumber, FixedNotation)
{
    struct Row {
        double x;
        int decimals;
        std::u16string text;
    } rows[] = {
        {0.1, -1, u"0.1"},
        {2.0, -1, u"2"},
        {0.3, -1, u"0.3"},
        {0.5, -1, u"0.5"},
        {0.25, -1, u"0.25"},
        {3.0, -1, u"3"},
        {1.0 / 3, -1, u"0.33333333333333331"},
        {-12.125, -1, u"-12.125"},
        {1.5, 3, u"1.500"},
        {2.75, 0, u"3"},
        {std::numeric_limits<double>::infinity(), -1, u"inf"}, // does not hang
        {-std::numeric_limits<double>::infinity(), -1, u"-inf"},
        // Mended: no longer cut to the empty string from 1e127 on.
        {1e127, -1,
         u"99999999999999995492910667849794735953002250873835241184796259825178854502911746221543901522980573008687"
         u"72377386949310916067328"},
    };
    int i = 0;
    for (const Row& r : rows) {
        GuString s(u"previous");
        EXPECT_EQ(std::u16string(s.FromDouble(r.x, r.decimals)), r.text) << "row " << i;
        EXPECT_EQ(s.GetLength(), int(r.text.size())) << "row " << i;
        ++i;
    }
    GuString nan;
    nan.FromDouble(std::nan(""));
    EXPECT_EQ(Text(nan), u"nan");
    // Any size reads back as itself.
    const double values[] = {1e300, -1.7976931348623157e308, 1e-300, 4.9406564584124654e-324};
    for (double x : values) {
        GuString s;
        s.FromDouble(x);
        EXPECT_EQ(s.ToDouble(), x) << x;
    }

    // The float forms choose the decimals in float arithmetic.
    struct FloatRow {
        float x;
        int decimals;
        std::u16string text;
    } floats[] = {
        {0.1f, -1, u"0.1"}, {0.3f, -1, u"0.3"}, {2.5f, -1, u"2.5"}, {8.0f, -1, u"8"}, {0.1f, 10, u"0.1000000015"},
    };
    i = 0;
    for (const FloatRow& r : floats) {
        GuString a, b;
        EXPECT_EQ(std::u16string(a.FromFloat(r.x, r.decimals)), r.text) << "row " << i;
        EXPECT_EQ(std::u16string(b.FromReal(r.x, r.decimals)), r.text) << "row " << i;
        ++i;
    }
}

TEST(GuStringFromNumber, Radix)
{
    struct Row {
        const char* what;
        void (*from)(GuString&);
        std::u16string text;
        int error; // errno afterwards, 0 = untouched
    } rows[] = {
        {"-255 in 16", [](GuString& s) { s.FromInt(-255, 16); }, u"-ff", 0},
        {"0 in 0", [](GuString& s) { s.FromInt(0, 0); }, u"0", 0},
        {"42 in 0", [](GuString& s) { s.FromInt(42, 0); }, u"42", 0},
        {"255 in 2", [](GuString& s) { s.FromInt(255, 2); }, u"11111111", 0},
        {"5 in 17", [](GuString& s) { s.FromInt(5, 17); }, u"", EINVAL},
        {"5 in -2", [](GuString& s) { s.FromInt(5, -2); }, u"", EINVAL},
        {"5 in 1", [](GuString& s) { s.FromInt(5, 1); }, u"", ERANGE},
        {"0 in 1", [](GuString& s) { s.FromInt(0, 1); }, u"0", 0},
        {"int min", [](GuString& s) { s.FromInt(INT_MIN, 10); }, u"-2147483648", 0},
        {"uint max", [](GuString& s) { s.FromUInt(4294967295u, 0); }, u"4294967295", 0},
        {"uint in 8", [](GuString& s) { s.FromUInt(8u, 8); }, u"10", 0},
        {"int64 min", [](GuString& s) { s.FromInt64(LLONG_MIN, 10); }, u"-9223372036854775808", 0},
        {"int64 min in 16", [](GuString& s) { s.FromInt64(LLONG_MIN, 16); }, u"-8000000000000000", 0},
        {"uint64 max in 16", [](GuString& s) { s.FromUnint64(ULLONG_MAX, 16); }, u"ffffffffffffffff", 0},
        {"uint64 max in 2", [](GuString& s) { s.FromUnint64(ULLONG_MAX, 2); }, std::u16string(64, u'1'), 0},
        {"uint64 in 17", [](GuString& s) { s.FromUnint64(1, 17); }, u"", EINVAL},
    };
    int i = 0;
    for (const Row& r : rows) {
        GuString s(u"previous");
        errno = 0;
        r.from(s);
        EXPECT_EQ(Text(s), r.text) << "row " << i << ": " << r.what;
        EXPECT_EQ(errno, r.error) << "row " << i << ": " << r.what;
        ++i;
    }
}

TEST(GuStringFromBytes, NarrowAndUtf8)
{
    EXPECT_EQ(Text(GuString::FromAscii("abc", -1)), u"abc");
    EXPECT_EQ(Text(GuString::FromAscii("abcdef", 3)), u"abc");
    EXPECT_EQ(Text(GuString::FromAscii("abc", 0)), u"abc");
    EXPECT_EQ(Text(GuString::FromAscii("caf\xE9", -1)), u"caf\u00e9");
    EXPECT_EQ(Text(GuString::FromAscii(nullptr, -1)), u"");
    const unsigned char euro[] = {0xE2, 0x82, 0xAC, 'x', 0};
    EXPECT_EQ(Text(GuString::FromUtf8(euro, -1)), u"\u20acx");
    EXPECT_EQ(Text(GuString::FromUtf8(euro, 3)), u"\u20ac");
    EXPECT_EQ(Text(GuString::FromUtf8(euro, 2)), u""); // a cut sequence
    const unsigned char illegal[] = {'a', 0xFF, 0};
    EXPECT_EQ(Text(GuString::FromUtf8(illegal, -1)), u"");
    EXPECT_EQ(Text(GuString::FromUtf8(nullptr, -1)), u"");
}

TEST(GuStringFromBytes, Utf16ByteOrders)
{
    struct Row {
        std::vector<unsigned char> bytes;
        int order;
        std::u16string text;
    } rows[] = {
        {{0xFE, 0xFF, 0x00, 0x41}, 0, u"A"},
        {{0xFF, 0xFE, 0x41, 0x00}, 0, u"A"},
        {{0x41, 0x00, 0x42, 0x00}, 0, u""}, // no mark to decide by
        {{0x41, 0x00, 0x42, 0x00}, 1024, u"AB"},
        {{0x00, 0x41, 0x00, 0x42}, 2048, u"AB"},
        {{0x41, 0x00, 0x42, 0x00}, 7, u"AB"}, // any other order is little-endian
        {{0x41, 0x00, 0x42}, 1024, u"A"},     // an odd final byte is not used
        {{0x41, 0x00, 0x00, 0x00, 0x42, 0x00}, 1024, std::u16string(u"A\0B", 3)},
        {{0xEF, 0xBB, 0xBF, 0x41, 0x00}, 0, u"A"}, // a UTF-8 mark counts as little-endian
        {{0xFE, 0xFF}, 0, u""},
        {{0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00}, 0, u"\U0001F600"},
        {{}, 1024, u""},
    };
    int i = 0;
    for (const Row& r : rows) {
        // One byte in, so the units are read from an odd address.
        std::vector<unsigned char> shifted(1, 0);
        shifted.insert(shifted.end(), r.bytes.begin(), r.bytes.end());
        const GuString s = GuString::FromUtf16(shifted.data() + 1, int(r.bytes.size()), r.order);
        EXPECT_EQ(Text(s), r.text) << "row " << i;
        EXPECT_EQ(static_cast<const GWCHAR*>(s)[s.GetLength()], 0) << "row " << i;
        ++i;
    }
    const unsigned char ab[] = {0x41, 0x00};
    EXPECT_EQ(Text(GuString::FromUtf16(nullptr, 2, 1024)), u"");
    EXPECT_EQ(Text(GuString::FromUtf16(ab, -1, 1024)), u"");
}

TEST(GuStringFromBytes, Utf32ByteOrders)
{
    struct Row {
        std::vector<unsigned char> bytes;
        int order;
        std::u16string text;
    } rows[] = {
        {{0xFF, 0xFE, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00, 0x00, 0xF6, 0x01, 0x00}, 0, u"A\U0001F600"},
        {{0x00, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0x00, 0x41}, 0, u"A"},
        {{0x00, 0x00, 0x00, 0x41, 0x00, 0x01, 0xF6, 0x00}, 2048, u"A\U0001F600"},
        {{0x41, 0x00, 0x00, 0x00, 0x42, 0x00}, 1024, u"A"},
        {{0x41, 0x00, 0x00, 0x00}, 0, u""},
        // Lenient: a value beyond U+10FFFF or a surrogate value becomes U+FFFD.
        {{0x00, 0x00, 0x11, 0x00, 0x00, 0xD8, 0x00, 0x00}, 1024, u"\uFFFD\uFFFD"},
    };
    int i = 0;
    for (const Row& r : rows) {
        std::vector<unsigned char> shifted(3, 0);
        shifted.insert(shifted.end(), r.bytes.begin(), r.bytes.end());
        EXPECT_EQ(Text(GuString::FromUtf32(shifted.data() + 3, int(r.bytes.size()), r.order)), r.text) << "row " << i;
        ++i;
    }
}

// Mended: a text longer than its estimate is formatted whole, not cut.
TEST(GuStringFormatGrowth, WholeTextBeyondTheEstimate)
{
    GuString wide;
    wide.Format(u"%500.2f", 1.5);
    EXPECT_EQ(wide.GetLength(), 500);
    EXPECT_EQ(Text(wide).substr(496), u"1.50");
    GuString narrow;
    narrow.Format("%-400.1f|%s", 2.0, "end");
    EXPECT_EQ(narrow.GetLength(), 404);
    EXPECT_EQ(Text(narrow).substr(0, 3), u"2.0");
    EXPECT_EQ(Text(narrow).substr(400), u"|end");
    GuString big;
    big.Format(u"%.2f", 1e308);
    EXPECT_EQ(big.GetLength(), 309 + 3);
}

// A narrow line is formatted into a first block of 512 bytes and, when it
// is longer, again into one of its length: every length around that block's
// edge comes out whole, its last character included.
TEST(GuStringFormatGrowth, NarrowLinesAroundTheFirstBlock)
{
    for (int length : {3, 510, 511, 512, 513, 4000}) {
        GuString s;
        s.Format("%0*d|%s", length - 2, 7, "\xE9");
        const std::u16string text = Text(s);
        ASSERT_EQ(text.size(), size_t(length)) << "length " << length;
        EXPECT_EQ(text.substr(text.size() - 2), u"|\u00e9") << "length " << length;
        EXPECT_EQ(text[text.size() - 3], u'7') << "length " << length;
    }
}

// A narrow format's bytes are decoded up to their terminator, so a sequence
// that the text ends inside is decoded byte by byte; decoded by their count,
// such a text would come out empty.
TEST(GuStringFormatNarrow, DecodedUpToTheTerminator)
{
    struct Row {
        const char* format;
        const char* argument;
        std::u16string expected;
    } rows[] = {
        {"%s", "caf\xC3\xA9", u"caf\u00E9"},       {"%s", "caf\xE9", u"caf\u00E9"},
        {"%s", "a\xE2\x82", u"a\u00E2\u0082"},     {"%s!", "\xF0\x9F\x98", u"\u00F0\u009F\u0098!"},
        {"[%.4s]", "caf\xC3\xA9", u"[caf\u00C3]"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GuString s;
        s.Format(rows[i].format, rows[i].argument);
        EXPECT_EQ(Text(s), rows[i].expected) << "row " << i;
    }
}
