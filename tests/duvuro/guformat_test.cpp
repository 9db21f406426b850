// Tests of the formatting engine and its length estimate, run in both widths.
#include "duvuro/guformat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "duvuro/detail/guformatspec.h"
#include "duvuro/gustring.h"

using namespace std::literals;

namespace {

// A text argument of the format's own width (%s), and one of the other
// width (%S): the row names the text once, each run passes its own form.
struct Native {
    const char* a;
    const GWCHAR* w;
};
struct Other {
    const char* a;
    const GWCHAR* w;
};
#define NATIVE(s)                                                                                                      \
    Native { s, u"" s }
#define OTHER(s)                                                                                                       \
    Other { s, u"" s }
constexpr Native kNullNative{nullptr, nullptr};
constexpr Other kNullOther{nullptr, nullptr};

template <class T>
T ForNarrow(T v)
{
    return v;
}
const char* ForNarrow(Native t) { return t.a; }
const GWCHAR* ForNarrow(Other t) { return t.w; }
template <class T>
T ForWide(T v)
{
    return v;
}
const GWCHAR* ForWide(Native t) { return t.w; }
const char* ForWide(Other t) { return t.a; }

// Formats and expected texts of the shared tables are ASCII: one unit per byte.
std::u16string Widen(std::string_view s)
{
    std::u16string w;
    for (unsigned char c : s)
        w += GWCHAR(c);
    return w;
}

// A UTF-16 text for a failure message: ASCII as it is, the rest as \uXXXX.
std::string Show(std::u16string_view s)
{
    std::string out;
    for (GWCHAR c : s) {
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += "0123456789ABCDEF"[(c >> shift) & 0xF];
        }
    }
    return out;
}

int EstimateNarrow(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    const int r = GuFormatEstimateA(format, ap);
    va_end(ap);
    return r;
}

int EstimateWide(const GWCHAR* format, ...)
{
    va_list ap;
    va_start(ap, format);
    const int r = GuFormatEstimateW(format, ap);
    va_end(ap);
    return r;
}

constexpr size_t kBuf = 2048;
constexpr GWCHAR kUntouched = 0x7F7F;

std::u16string Text(const GuString& s) { return std::u16string(static_cast<const GWCHAR*>(s), size_t(s.GetLength())); }

// One run of a row in one width: what was written, the returned length, the
// estimate for the same arguments, the guards around the room, and what a
// string formatted with the same arguments holds.
struct FormatRun {
    bool wide = false;
    size_t room = kBuf - 16;
    std::string narrow;
    std::u16string text;
    int length = 0;
    int estimate = 0;
    bool terminated = false;
    bool overrun = false; // a unit at or after the room was changed
    // GuString::Format into an empty string and into one with a block of
    // its own, and what both should hold: the formatter's text (decoded by
    // the narrow rule for a narrow format). Not set for a narrow text with
    // a zero byte, which decoding ends.
    bool viaString = false;
    std::u16string intoEmpty, intoHeld, expectedString;

    template <class... A>
    void operator()(const char* format, A... args)
    {
        if (wide) {
            const std::u16string f = Widen(format);
            GWCHAR buf[kBuf];
            std::fill(buf, buf + kBuf, kUntouched);
            length = GuFormatW(buf, room, f.c_str(), ForWide(args)...);
            estimate = EstimateWide(f.c_str(), ForWide(args)...);
            const size_t n = Written(buf);
            text.assign(buf, n);
            terminated = room == 0 || buf[n] == 0;
            overrun = std::any_of(buf + room, buf + kBuf, [](GWCHAR c) { return c != kUntouched; });
            GuString empty, held(u"a text with a block of its own");
            empty.Format(f.c_str(), ForWide(args)...);
            held.Format(f.c_str(), ForWide(args)...);
            intoEmpty = Text(empty);
            intoHeld = Text(held);
            expectedString = text;
            viaString = true;
        } else {
            char buf[kBuf];
            std::fill(buf, buf + kBuf, char(0x7F));
            length = GuFormatA(buf, room, format, ForNarrow(args)...);
            estimate = EstimateNarrow(format, ForNarrow(args)...);
            const size_t n = Written(buf);
            narrow.assign(buf, n);
            terminated = room == 0 || buf[n] == 0;
            overrun = std::any_of(buf + room, buf + kBuf, [](char c) { return c != 0x7F; });
            viaString = narrow.find('\0') == std::string::npos;
            if (viaString) {
                GuString empty, held(u"a text with a block of its own"), decoded;
                empty.Format(format, ForNarrow(args)...);
                held.Format(format, ForNarrow(args)...);
                decoded.InitContent(narrow.c_str(), 0);
                intoEmpty = Text(empty);
                intoHeld = Text(held);
                expectedString = Text(decoded);
            }
        }
    }

    template <class C>
    size_t Written(const C* buf) const
    {
        if (room == 0)
            return 0;
        if (length >= 0)
            return std::min(size_t(length), room - 1);
        size_t n = 0;
        while (n < room - 1 && buf[n])
            ++n;
        return n;
    }
};

// A row of a table that runs in both widths; the expected text is ASCII.
struct Row {
    const char* format;
    std::string_view expected;
    void (*call)(FormatRun&);
};
#define ROW(fmt, expected, ...)                                                                                        \
    Row                                                                                                                \
    {                                                                                                                  \
        fmt, expected, [](FormatRun& r) { r(fmt, __VA_ARGS__); }                                                       \
    }

// Rows of one width only, with the exact units or bytes expected.
struct WideRow {
    const char* format;
    std::u16string_view expected;
    void (*call)(FormatRun&);
};
#define WROW(fmt, expected, ...)                                                                                       \
    WideRow                                                                                                            \
    {                                                                                                                  \
        fmt, expected, [](FormatRun& r) { r(fmt, __VA_ARGS__); }                                                       \
    }
struct NarrowRow {
    const char* format;
    std::string_view expected;
    void (*call)(FormatRun&);
};
#define NROW(fmt, expected, ...)                                                                                       \
    NarrowRow                                                                                                          \
    {                                                                                                                  \
        fmt, expected, [](FormatRun& r) { r(fmt, __VA_ARGS__); }                                                       \
    }

// The checks every formatting row gets: text, length, termination, nothing
// past the room, and a string formatted with it that holds the whole text,
// also where the text is longer than the estimate.
void CheckRun(const FormatRun& r, size_t expectedLength, const std::string& where)
{
    EXPECT_EQ(r.length, int(expectedLength)) << where;
    EXPECT_TRUE(r.terminated) << where;
    EXPECT_FALSE(r.overrun) << where;
    if (r.viaString) {
        EXPECT_EQ(r.intoEmpty, r.expectedString) << where << " (GuString::Format): got \"" << Show(r.intoEmpty) << "\"";
        EXPECT_EQ(r.intoHeld, r.expectedString) << where << " (GuString::Format, own block)";
    }
}

template <size_t N>
void CheckBothWidths(const Row (&rows)[N])
{
    for (size_t i = 0; i < N; ++i) {
        for (bool wide : {false, true}) {
            const std::string where =
                "row " + std::to_string(i) + " \"" + rows[i].format + "\"" + (wide ? " (wide)" : " (narrow)");
            FormatRun r;
            r.wide = wide;
            rows[i].call(r);
            if (wide)
                EXPECT_EQ(r.text, Widen(rows[i].expected)) << where << ": got \"" << Show(r.text) << "\"";
            else
                EXPECT_EQ(r.narrow, rows[i].expected) << where;
            CheckRun(r, rows[i].expected.size(), where);
        }
    }
}

template <size_t N>
void CheckWide(const WideRow (&rows)[N])
{
    for (size_t i = 0; i < N; ++i) {
        const std::string where = "row " + std::to_string(i) + " \"" + rows[i].format + "\"";
        FormatRun r;
        r.wide = true;
        rows[i].call(r);
        EXPECT_EQ(r.text, rows[i].expected)
            << where << ": got \"" << Show(r.text) << "\", expected \"" << Show(rows[i].expected) << "\"";
        CheckRun(r, rows[i].expected.size(), where);
    }
}

template <size_t N>
void CheckNarrow(const NarrowRow (&rows)[N])
{
    for (size_t i = 0; i < N; ++i) {
        const std::string where = "row " + std::to_string(i) + " \"" + rows[i].format + "\"";
        FormatRun r;
        rows[i].call(r);
        EXPECT_EQ(r.narrow, rows[i].expected) << where;
        CheckRun(r, rows[i].expected.size(), where);
    }
}

TEST(GuFormat, Integers)
{
    static const Row rows[] = {
        ROW("%d", "0", 0),
        ROW("%d|%i", "42|-42", 42, -42),
        ROW("%d", "-2147483648", INT_MIN),
        ROW("%u", "4294967295", 4294967295u),
        ROW("%u", "4294967295", -1),
        ROW("%o|%x|%X", "10|ff|FF", 8, 255, 255),
        ROW("%#o|%#o|%#.0o|%#.3o|[%#5o]", "010|0|0|010|[  010]", 8, 0, 0, 8, 8),
        ROW("%#x|%#X|%#x", "0xff|0XFF|0", 255, 255, 0),
        ROW("[%.0d|%.0x|%5.0d|%.0d]", "[||     |1]", 0, 0, 0, 1),
        ROW("%+d|% d|%+ d|% +d|%+d|%+u|% u", "+5| 5|+5|+5|-5|5|5", 5, 5, 5, 5, -5, 5u, 5u),
        ROW("[%5d|%-5d]", "[   42|42   ]", 42, 42),
        ROW("[%05d|%-05d|%05.3d|%.5d]", "[-0042|42   |  042|-00042]", -42, 42, 42, -42),
        ROW("[%#08x|%+08d|% 05d|%#010o]", "[0x0000ff|+0000042| 0042|0000000010]", 255, 42, 42, 8),
        ROW("[%*d|%-*d|%*d]", "[   42|42   |42   ]", 5, 42, 5, 42, -5, 42),
        ROW("[%.*d|%.*d|%*.*d|%0*d]", "[0042|42|  0042|00042]", 4, 42, -1, 42, 6, 4, 42, 5, 42),
        ROW("%p", "000000001234ABCD", reinterpret_cast<void*>(uintptr_t(0x1234abcd))),
        ROW("[%20p]", "[    000000001234ABCD]", reinterpret_cast<void*>(uintptr_t(0x1234abcd))),
        ROW("[%-18p|%020p]", "[00000000DEADBEEF  |    00000000DEADBEEF]",
            reinterpret_cast<void*>(uintptr_t(0xdeadbeef)), reinterpret_cast<void*>(uintptr_t(0xdeadbeef))),
        // '#' adds 0X, but not to a null pointer (the Windows runtime's 16 zeros).
        ROW("%p|%#p|%#p|[%#20p]", "0000000000000000|0X00000000000000FF|0000000000000000|[    0000000000000000]",
            static_cast<void*>(nullptr), reinterpret_cast<void*>(uintptr_t(0xff)), static_cast<void*>(nullptr),
            static_cast<void*>(nullptr)),
    };
    CheckBothWidths(rows);
}

TEST(GuFormat, SizePrefixesReadTheirTypes)
{
    static const Row rows[] = {
        ROW("%hd|%hd|%hu", "1|-32768|65535", 65537, 32768, -1),
        ROW("%hhd|%hhu|%hhx", "1|255|ff", 257, -1, 0x1ff),
        ROW("%ld|%lu", "-5|7", -5L, 7UL),
        ROW("%lld|%llu", "-9223372036854775808|18446744073709551615", LLONG_MIN, ULLONG_MAX),
        ROW("%llx|%llo", "123456789abcdef|1777777777777777777777", 0x123456789abcdefULL, ULLONG_MAX),
        ROW("%I64d|%I64u|%I64X", "-9223372036854775807|18446744073709551615|FEDCBA9876543210", -INT64_MAX, UINT64_MAX,
            uint64_t(0xFEDCBA9876543210ull)),
        ROW("%I32d|%I32x", "-7|ffffffff", int32_t(-7), uint32_t(0xffffffffu)),
        ROW("%Id|%Iu", "-3|18446744073709551615", ptrdiff_t(-3), SIZE_MAX),
        ROW("%zu|%zd|%zx", "18446744073709551615|-9|ff", SIZE_MAX, ptrdiff_t(-9), size_t(255)),
        ROW("%jd|%ju", "-9223372036854775808|18446744073709551615", INTMAX_MIN, UINTMAX_MAX),
        ROW("%td|%tx", "-1|10", ptrdiff_t(-1), ptrdiff_t(16)),
        ROW("%Ld", "1099511627776", 1LL << 40),
        // N (the near pointer of older runtimes) is skipped.
        ROW("%Nd|%Nx|%Ns|%Nf", "5|ff|ab|1.500000", 5, 255, NATIVE("ab"), 1.5),
        ROW("%lf|%Lf|%Le", "1.500000|2.250000|inf", 1.5, 2.25L, 1e400L),
        // Integers and doubles come from different register classes; more of
        // each than the registers hold, interleaved with texts and a long double.
        ROW("%d %f %s %lld %e %c %g %hd %.1f %ld %.2e %zu %Lf %u %a %I64d %x %G %p %hhu %f %f %d",
            "1 2.500000 s -3 4.000000e+00 c 0.5 7 8.2 -9 1.00e+03 11 1.250000 12 0x1.0000000000000p+0 -13 ff "
            "1E-10 0000000000000010 44 3.000000 4.000000 99",
            1, 2.5, NATIVE("s"), -3LL, 4.0, 'c', 0.5, 7, 8.25, -9L, 1000.0, size_t(11), 1.25L, 12u, 1.0, int64_t(-13),
            255, 1e-10, reinterpret_cast<void*>(uintptr_t(16)), 300, 3.0, 4.0, 99),
    };
    CheckBothWidths(rows);
}

TEST(GuFormat, FloatingPoint)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    static double s_inf, s_nan;
    s_inf = inf;
    s_nan = nan;
    static const Row rows[] = {
        ROW("%f|%.2f|%.0f|%.0f", "1.500000|3.14|2|4", 1.5, 3.14159, 2.5, 3.5),
        ROW("%#.0f|%#.0e|%#.0a", "2.|1.e+00|0x1.p+0", 2.0, 1.0, 1.0),
        ROW("%e|%E|%.0e|%e", "1.000000e+00|1.234568E+04|2e+04|1.000000e+100", 1.0, 12345.678, 15000.0, 1e100),
        ROW("%g|%g|%g|%g|%G|%g|%g", "0.0001|1e-05|123456|1.23457e+06|1E-10|100|0", 0.0001, 0.00001, 123456.0, 1234567.0,
            1e-10, 100.0, 0.0),
        ROW("%.0g|%.3g|%g", "0.5|1e+03|10", 0.5, 999.9, 9.9999995),
        ROW("%#g|%#.3g|%#g|%#.1g|%#G", "1.00000|123.|0.00000|1.e+10|1.00000E-05", 1.0, 123.0, 0.0, 1e10, 0.00001),
        ROW("%f|%+f|% f|%+ f|%e", "-0.000000|+1.000000| 1.000000|+1.000000|-0.000000e+00", -0.0, 1.0, 1.0, 1.0, -0.0),
        ROW("[%010.3f|%-10.3f|%-010.3f|%+010.2e]", "[-00003.142|3.142     |3.142     |+01.00e+00]", -3.14159, 3.14159,
            3.14159, 1.0),
        ROW("[%10.3e|%012.4g|%-8g]", "[ 1.000e+00|00000003.142|0.5     ]", 1.0, 3.14159, 0.5),
        ROW("[%*.*f|%.*f|%-*.1f]", "[    3.14|1.500000|2.5  ]", 8, 2, 3.14159, -1, 1.5, -5, 2.5),
        ROW("%a|%A|%a|%a|%a",
            "0x1.8000000000000p+1|0X1.8000000000000P+1|0x1.0000000000000p+0|0x0.0000000000000p+0|"
            "-0x1.0000000000000p+0",
            3.0, 3.0, 1.0, 0.0, -1.0),
        ROW("%.1a|%.0a|%.3a|%.16a", "0x1.0p+0|0x1p+0|0x1.555p-2|0x1.0000000000000000p+0", 1.0, 1.0, 1.0 / 3, 1.0),
        ROW("[%025a|%+a|%La]", "[0x000001.0000000000000p+0|+0x1.0000000000000p+0|0x1.8000000000000p+1]", 1.0, 1.0,
            3.0L),
        ROW("%f|%F|%e|%E|%g|%G|%a|%A", "inf|INF|-inf|NAN|nan|-INF|inf|NAN", s_inf, s_inf, -s_inf, s_nan, s_nan, -s_inf,
            s_inf, s_nan),
        ROW("%f|%+f|% e|%+f", "nan|+inf| inf|+nan", std::copysign(s_nan, -1.0), s_inf, s_inf, s_nan),
        ROW("[%05f|%-6f|%06.2f|%#f]", "[  inf|-inf  |   nan|inf]", s_inf, -s_inf, s_nan, s_inf),
    };
    CheckBothWidths(rows);
}

TEST(GuFormat, ExactFloatDigits)
{
    static const Row rows[] = {
        ROW("%.20f", "0.10000000000000000555", 0.1),
        ROW("%f",
            "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043"
            "7044438328838781769425232353604305756447921847867069828483872009265758037378302337947880900593689532349"
            "70799945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160.000000",
            1e300),
        ROW("%e|%.16e", "2.225074e-308|2.2250738585072014e-308", DBL_MIN, DBL_MIN),
        ROW("%.30e", "3.333333333333333148296162562474e-01", 1.0 / 3),
        ROW("%.17g|%.0f|%.3e|%.2f", "0.10000000000000001|10000000000000000000000|1.000e+23|2.67", 0.1, 1e22, 1e23,
            2.675),
        ROW("%a|%a|%A", "0x0.0000000000001p-1022|0x0.8000000000000p-1022|0X1.0000000000000P-1022",
            std::numeric_limits<double>::denorm_min(), DBL_MIN / 2, DBL_MIN),
        ROW("%.3f|%g", "0.000|4.94066e-324", std::numeric_limits<double>::denorm_min(),
            std::numeric_limits<double>::denorm_min()),
        // A value exactly halfway goes to the even neighbour.
        ROW("%.0f|%.0f|%.0f|%.1f|%.2e|%.1g", "0|2|4|0.2|1.12e+00|2", 0.5, 2.5, 3.5, 0.25, 1.125, 2.5),
    };
    CheckBothWidths(rows);

    // Precisions beyond the digits a double holds: exact digits, then zeros.
    FormatRun r;
    r("%.1100f", std::numeric_limits<double>::denorm_min());
    ASSERT_EQ(r.length, 1102);
    EXPECT_EQ(r.narrow.substr(0, 2), "0.");
    // 2^-1074 = 4.9406564584124654e-324 has exactly 1074 decimals, the last a 5.
    EXPECT_EQ(r.narrow.find_first_not_of('0', 2), size_t(2 + 323));
    EXPECT_EQ(r.narrow.substr(2 + 323, 4), "4940");
    EXPECT_EQ(r.narrow[2 + 1073], '5');
    EXPECT_EQ(r.narrow.substr(2 + 1074), std::string(26, '0'));
    r("%.900e", 1.0 / 3);
    ASSERT_EQ(r.length, 906);
    EXPECT_EQ(r.narrow.substr(0, 20), "3.333333333333333148");
    EXPECT_EQ(r.narrow.substr(906 - 124), std::string(120, '0') + "e-01");
}

TEST(GuFormat, TextsAndCharacters)
{
    static const Row rows[] = {
        ROW("%s", "abc", NATIVE("abc")),
        ROW("[%5s|%-5s|%.2s|%.0s|%5.1s]", "[  abc|abc  |ab||    a]", NATIVE("abc"), NATIVE("abc"), NATIVE("abc"),
            NATIVE("abc"), NATIVE("abc")),
        ROW("[%*s|%*s|%.*s|%.*s]", "[   ab|ab   |a|abc]", 5, NATIVE("ab"), -5, NATIVE("ab"), 1, NATIVE("abc"), -1,
            NATIVE("abc")),
        ROW("[%05s|%-05s]", "[000ab|ab   ]", NATIVE("ab"), NATIVE("ab")),
        ROW("%s|%.3s|[%8s]|%S", "(null)|(nu|[  (null)]|(null)", kNullNative, kNullNative, kNullNative, kNullOther),
        ROW("%hs|%ls|%ws|%S", "a|b|c|d", "a", u"b", u"c", OTHER("d")),
        ROW("%hs|%ls|%.2hs|%.2ls", "(null)|(null)|(n|(n", static_cast<const char*>(nullptr),
            static_cast<const GWCHAR*>(nullptr), static_cast<const char*>(nullptr),
            static_cast<const GWCHAR*>(nullptr)),
        ROW("%.2hs|%.2ls|%.0hs|%.0ls|", "ab|cd|||", "abc", u"cde", "abc", u"cde"),
        ROW("[%5hs|%-5ls|%05ls]", "[   ab|cd   |000ef]", "ab", u"cd", u"ef"),
        ROW("%c%c%c", "abc", 'a', 'b', 'c'),
        ROW("[%3c|%-3c|%03c]", "[  x|y  |00z]", 'x', 'y', 'z'),
        ROW("%hc%lc%wc%C", "pqrs", 'p', u'q', u'r', 's'),
        ROW("%c|", "\0|"sv, 0),
        ROW("%%|100%%|%%%d|%5%|%-3%", "%|100%|%7|%|%", 7),
        ROW("", "", 0),
        ROW("plain text", "plain text", 0),
    };
    CheckBothWidths(rows);
}

TEST(GuFormat, NarrowTextInWideFormat)
{
    static const WideRow rows[] = {
        WROW("%hs", u"\u00E9t\u00E9", "\xC3\xA9t\xC3\xA9"),
        WROW("%hs|%hs", u"caf\u00E9|\u00E9", "caf\xE9", "\xE9"),
        WROW("%hs", u"\U0001F600", "\xF0\x9F\x98\x80"),
        // A sequence cut by the terminator is decoded byte by byte.
        WROW("%hs", u"a\u00E2\u0082", "a\xE2\x82"),
        WROW("%S", u"\u20AC", "\xE2\x82\xAC"),
        WROW("[%4hs|%-4hs|%04hs]", u"[   \u00E9|\u00E9   |000\u00E9]", "\xC3\xA9", "\xC3\xA9", "\xC3\xA9"),
        // The precision counts whole bytes: a sequence cut by it is decoded
        // byte by byte, as one cut by the terminator.
        WROW("%.4hs|%.1hs|%.3hs", u"caf\u00E9|\u00E9|caf", "caf\xE9", "\xE9", "caf\xE9"),
        WROW("[%.2hs|%.1hs|%.3hs]", u"[\u00E9|\u00C3|\u00E9x]", "\xC3\xA9x", "\xC3\xA9x", "\xC3\xA9x"),
        WROW("[%.3hs|%.4hs]", u"[\u00F0\u009F\u0098|\U0001F600]", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"),
        WROW("[%4.1hs|%-3.2hs]", u"[   \u00C3|\u00E2\u0082 ]", "\xC3\xA9", "\xE2\x82\xAC"),
        WROW("%hc|%C|%hc", u"\u00E9|\u00E9|A", 0xE9, 0xE9, 'A'),
        WROW("%hc|", u"\0|"sv, 0),
        WROW("%c|%lc|%wc", u"\u20AC|\u20AC|\u00E9", 0x20AC, 0x20AC, 0xE9),
        WROW("%s", u"\U0001F600x", u"\U0001F600x"),
        WROW("%.0hs|%5.1hs|", u"|    a|", "abc", "abc"),
    };
    CheckWide(rows);
}

TEST(GuFormat, WideTextInNarrowFormat)
{
    static const NarrowRow rows[] = {
        NROW("%ls", "\xE2\x82\xAC"sv, u"\u20AC"),
        NROW("%ls|%S", "caf\xE9|\xE2\x82\xAC"sv, u"caf\u00E9", u"\u20AC"),
        NROW("%ls", "\xF0\x9F\x98\x80"sv, u"\U0001F600"),
        // An unpaired surrogate takes its three-byte form.
        NROW("%ls|%ls",
             "\xED\xA0\xBD|\xED\xA0\xBD"
             "a"sv,
             u"\xD83D",
             u"\xD83D"
             "a"),
        NROW("[%4ls|%-4ls]", "[ \xE2\x82\xAC|\xE2\x82\xAC ]"sv, u"\u20AC", u"\u20AC"),
        // The precision counts bytes; a character that does not fit is left out.
        NROW("[%.2ls|%.3ls|%.4ls]",
             "[|\xE2\x82\xAC|\xE2\x82\xAC"
             "x]"sv,
             u"\u20ACx", u"\u20ACx", u"\u20ACx"),
        NROW("%lc|%C|%wc", "\xE2\x82\xAC|\xE9|\xED\xA0\xBD"sv, 0x20AC, 0xE9, 0xD83D),
        NROW("%lc|", "\0|"sv, 0),
        NROW("%c|%s", "\xE9|\xC3\xA9"sv, 0xE9, "\xC3\xA9"),
    };
    CheckNarrow(rows);
}

// Texts longer than the converter's chunk, with characters of every length,
// so chunk ends fall inside sequences and surrogate pairs.
TEST(GuFormat, LongConvertedTexts)
{
    std::string utf8, ansi; // ansi: the 8-bit output rule writes U+00E9 as one byte
    std::u16string utf16;
    for (int i = 0; i < 40; ++i) {
        utf8 += "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
        ansi += "a\xE9\xE2\x82\xAC\xF0\x9F\x98\x80";
        utf16 += u"a\u00E9\u20AC\U0001F600";
    }
    {
        GWCHAR out[1024];
        EXPECT_EQ(GuFormatW(out, 1024, u"%hs", utf8.c_str()), int(utf16.size()));
        EXPECT_EQ(std::u16string(out), utf16);
        // Right-justified: counted first (the width bounds the count, not
        // the bytes read), then written.
        const int w = int(utf16.size()) + 3;
        EXPECT_EQ(GuFormatW(out, 1024, u"%*hs|%-*hs|", w, utf8.c_str(), w, utf8.c_str()), 2 * w + 2);
        EXPECT_EQ(std::u16string(out), u"   " + utf16 + u"|" + utf16 + u"   |");
        // Bounded by bytes read: 100 bytes are 10 groups.
        EXPECT_EQ(GuFormatW(out, 1024, u"%.100hs", utf8.c_str()), 50);
        EXPECT_EQ(std::u16string(out), utf16.substr(0, 50));
        // Beyond the first piece too, a sequence cut by the precision is
        // decoded byte by byte.
        EXPECT_EQ(GuFormatW(out, 1024, u"%.102hs", utf8.c_str()), 52);
        EXPECT_EQ(std::u16string(out), utf16.substr(0, 50) + u"a\u00C3");
    }
    {
        char out[1024];
        EXPECT_EQ(GuFormatA(out, 1024, "%ls", utf16.c_str()), int(ansi.size()));
        EXPECT_EQ(std::string(out), ansi);
        const int w = int(ansi.size()) + 2;
        EXPECT_EQ(GuFormatA(out, 1024, "%*ls|%-*ls|", w, utf16.c_str(), w, utf16.c_str()), 2 * w + 2);
        EXPECT_EQ(std::string(out), "  " + ansi + "|" + ansi + "  |");
        // 101 bytes hold eleven groups of nine bytes, the next 'a' and U+00E9.
        EXPECT_EQ(GuFormatA(out, 1024, "%.101ls", utf16.c_str()), 101);
        EXPECT_EQ(std::string(out), ansi.substr(0, 101));
        // One byte short of the euro sign after them: it is left out whole.
        EXPECT_EQ(GuFormatA(out, 1024, "%.103ls", utf16.c_str()), 101);
    }
}

// A precision bounds a text without terminator; the sanitizer build sees any
// read past these exact-size blocks.
TEST(GuFormat, BoundedTextsNeedNoTerminator)
{
    std::unique_ptr<char[]> narrow(new char[4]{'a', 'b', '\xC3', '\xA9'});
    std::unique_ptr<GWCHAR[]> wide(new GWCHAR[3]{u'x', 0x20AC, u'y'});
    char a[64];
    GWCHAR w[64];
    // In a narrow format the precision counts bytes: 3 units are read, and
    // the euro sign does not fit the two bytes left after the x.
    EXPECT_EQ(GuFormatA(a, 64, "%.*s|%.*ls", 4, narrow.get(), 3, wide.get()), 4 + 1 + 1);
    EXPECT_EQ(std::string(a), "ab\xC3\xA9|x");
    EXPECT_EQ(GuFormatW(w, 64, u"%.*s|%.*hs", 3, wide.get(), 4, narrow.get()), 3 + 1 + 3);
    EXPECT_EQ(std::u16string(w), u"x\u20ACy|ab\u00E9");
    EXPECT_EQ(GuFormatW(w, 64, u"%*.*hs|", 6, 4, narrow.get()), 7);
    EXPECT_EQ(std::u16string(w), u"   ab\u00E9|");
    // The estimate measures them no further than their precisions either.
    EXPECT_EQ(EstimateNarrow("%.*s|%.*ls", 4, narrow.get(), 3, wide.get()), 4 + 1 + 3);
    EXPECT_EQ(EstimateWide(u"%.*s|%.*hs", 3, wide.get(), 4, narrow.get()), 3 + 1 + 4);
    EXPECT_EQ(EstimateWide(u"%*.*hs|", 6, 4, narrow.get()), 6 + 1);
    GuString s;
    s.Format("%.*s|%.*ls", 4, narrow.get(), 3, wide.get());
    EXPECT_EQ(Text(s), u"ab\u00E9|x");
    s.Format(u"%.*s|%.*hs", 3, wide.get(), 4, narrow.get());
    EXPECT_EQ(Text(s), u"x\u20ACy|ab\u00E9");
}

TEST(GuFormat, RefusedFormats)
{
    static int s_count;
    s_count = 77;
    static const Row rows[] = {
        ROW("ab%n", "ab", &s_count), ROW("%d%n%d", "1", 1, &s_count, 2),
        ROW("ab%y", "ab", 1),        ROW("ab%Z", "ab", 1),
        ROW("abc%", "abc", 0),       ROW("abc%5", "abc", 0),
        ROW("abc%-.3", "abc", 0),    ROW("abc%ll", "abc", 0),
        ROW("abc%I64", "abc", 0),    ROW("%s%hq", "x", NATIVE("x"), 0),
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        for (bool wide : {false, true}) {
            const std::string where =
                "row " + std::to_string(i) + " \"" + rows[i].format + "\"" + (wide ? " (wide)" : " (narrow)");
            FormatRun r;
            r.wide = wide;
            rows[i].call(r);
            EXPECT_EQ(r.length, -1) << where;
            if (wide)
                EXPECT_EQ(r.text, Widen(rows[i].expected)) << where;
            else
                EXPECT_EQ(r.narrow, rows[i].expected) << where;
            EXPECT_TRUE(r.terminated) << where;
            EXPECT_FALSE(r.overrun) << where;
        }
    }
    EXPECT_EQ(s_count, 77);

    char a[8] = "zz";
    GWCHAR w[8] = u"zz";
    EXPECT_EQ(GuFormatA(a, 8, nullptr), -1);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(GuFormatW(w, 8, nullptr), -1);
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(GuFormatA(nullptr, 8, "abc"), -1);
}

// Every room from none to more than enough: the full length is returned, the
// text is the prefix that fits, terminated, and nothing is written after it.
TEST(GuFormat, TruncationAtTheRoom)
{
    static const Row rows[] = {
        ROW("%s=%d", "abc=12345", NATIVE("abc"), 12345),
        ROW("[%8.3f]", "[   3.142]", 3.14159),
        ROW("%-6d|", "42    |", 42),
        ROW("%hs%ls", "abcdef", "abc", u"def"),
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const size_t len = rows[i].expected.size();
        for (bool wide : {false, true}) {
            for (size_t room : {size_t(0), size_t(1), size_t(2), len - 1, len, len + 1, len + 2}) {
                const std::string where = "row " + std::to_string(i) + " \"" + rows[i].format + "\" room " +
                                          std::to_string(room) + (wide ? " (wide)" : " (narrow)");
                FormatRun r;
                r.wide = wide;
                r.room = room;
                rows[i].call(r);
                const std::string_view fits = rows[i].expected.substr(0, room ? std::min(room - 1, len) : 0);
                if (wide)
                    EXPECT_EQ(r.text, Widen(fits)) << where;
                else
                    EXPECT_EQ(r.narrow, fits) << where;
                EXPECT_EQ(r.length, int(len)) << where;
                EXPECT_TRUE(r.terminated) << where;
                EXPECT_FALSE(r.overrun) << where;
            }
        }
    }

    // The room cuts converted text by units: a UTF-8 character may be split,
    // a decoded one never is (it is one unit).
    char a[8];
    std::fill(a, a + 8, 'Z');
    EXPECT_EQ(GuFormatA(a, 5, "%ls", u"\u20AC\u20AC"), 6);
    EXPECT_EQ(std::string(a), "\xE2\x82\xAC\xE2");
    EXPECT_EQ(a[5], 'Z');
    GWCHAR w[8];
    std::fill(w, w + 8, GWCHAR('Z'));
    EXPECT_EQ(GuFormatW(w, 3, u"%hs", "\xC3\xA9\xC3\xA9\xC3\xA9"), 3);
    EXPECT_EQ(std::u16string(w), u"\u00E9\u00E9");
    EXPECT_EQ(w[3], u'Z');

    // A caller that vouches for its buffer formats without a bound.
    EXPECT_EQ(GuFormatA(a, SIZE_MAX, "%d|%s", 42, "ab"), 5);
    EXPECT_EQ(std::string(a), "42|ab");
    EXPECT_EQ(GuFormatW(w, SIZE_MAX, u"%d|%hs", 42, "ab"), 5);
    EXPECT_EQ(std::u16string(w), u"42|ab");
    // A null target without room only measures.
    EXPECT_EQ(GuFormatA(nullptr, 0, "%s=%d", "abc", 12345), 9);
    EXPECT_EQ(GuFormatW(nullptr, 0, u"%s=%d", u"abc", 12345), 9);
}

// The estimate walk, by its rows: {format, arguments, narrow estimate, wide estimate}.
struct EstimateRow {
    const char* format;
    int narrow;
    int wide;
    void (*call)(FormatRun&);
};
#define EROW(fmt, narrow, wide, ...)                                                                                   \
    EstimateRow                                                                                                        \
    {                                                                                                                  \
        fmt, narrow, wide, [](FormatRun& r) { r(fmt, __VA_ARGS__); }                                                   \
    }

TEST(GuFormat, Estimate)
{
    static int s_count;
    static const EstimateRow rows[] = {
        EROW("%s", 3, 3, NATIVE("abc")),
        EROW("%d items", 38, 38, 5),
        EROW("%.2f", 314, 314, 3.14159),
        EROW("%-48f", 312, 312, 1.0),
        EROW("", 0, 0, 0),
        EROW("abc|100%%", 8, 8, 0),
        EROW("abc%", 3, 3, 0),
        // A text counts its length, at least 1, bounded by its precision and
        // widened to its width; a null text counts 6.
        EROW("[%5s|%.2s|%.10s|%s|%.0s]", 17, 17, NATIVE("ab"), NATIVE("abcdef"), NATIVE("abc"), NATIVE(""), NATIVE("")),
        EROW("%s|%.3s|%.9s", 6 + 1 + 3 + 1 + 6, 17, kNullNative, kNullNative, kNullNative),
        EROW("[%*s|%.*s]", 14, 14, 10, NATIVE("ab"), 1, NATIVE("abcdef")),
        // Texts of the other width count their own units.
        EROW("%hs|%ls|%S", 3 + 1 + 3 + 1 + 2, 10, "abc", u"abc", OTHER("ab")),
        EROW("%ls|%hs", 2 + 1 + 6, 9, u"\u4E2D\u6587", "\xE4\xB8\xAD\xE6\x96\x87"),
        // Characters count 2 of either width, widened to the width.
        EROW("%c|%5c|%lc|%C|%hc", 2 + 1 + 5 + 1 + 2 + 1 + 2 + 1 + 2, 17, 'x', 'y', u'z', 'w', 'v'),
        // Integers and pointers: width plus precision, at least 32; each '#' 2.
        EROW("%#x|%10.40d|%.40u|%40p", 34 + 1 + 50 + 1 + 40 + 1 + 40, 167, 255, 1, 2u, static_cast<void*>(nullptr)),
        EROW("%e|%g|%p|%n", 128 + 1 + 128 + 1 + 32 + 1 + 0, 291, 1.0, 1.0, static_cast<void*>(nullptr), &s_count),
        // e and g: width plus precision, at least 128; f: precision + 312,
        // whatever the width; a, A and F: 16.
        EROW("%+.40d|%.200e|%a", 40 + 1 + 200 + 1 + 16, 258, 1, 1.0, 1.0),
        EROW("%100.50g|%500.2f|%500a|%.30A", 150 + 1 + 314 + 1 + 16 + 1 + 16, 499, 1.0, 1.0, 1.0, 1.0),
        // Star arguments are consumed before the conversion's own; a
        // negative star width is a '-' flag and its magnitude, a negative
        // star precision none.
        EROW("%d %s", 32 + 1 + 4, 37, 1, NATIVE("abcd")),
        EROW("%*d%s|%.*f%s", 32 + 3 + 1 + 314 + 2, 352, 5, 1, NATIVE("abc"), 2, 1.0, NATIVE("ab")),
        EROW("%*s|%.*s|%*.*e", 10 + 1 + 6 + 1 + 128, 146, -10, NATIVE("ab"), -1, NATIVE("abcdef"), -20, -5, 1.0),
        // Every argument is read with its conversion's type and size
        // prefix: the text after them is still found.
        EROW("%lld %Lf %zu %s", 32 + 1 + 312 + 1 + 32 + 1 + 3, 382, 1LL, 1.0L, size_t(2), NATIVE("xyz")),
        EROW("%hhd|%I64x|%I32u|%jd|%td|%Le|%s", 32 * 5 + 128 + 6 + 2, 296, 1, uint64_t(2), 3u, intmax_t(4),
             ptrdiff_t(5), 6.0L, NATIVE("ab")),
        // F is the fixed conversion (it reads a double), not a size prefix:
        // %Fd is F and a d.
        EROW("%F|%500f|%s", 16 + 1 + 312 + 1 + 3, 333, 1.0, 1.0, NATIVE("abc")),
        EROW("%Fd%s%Ff%s", 16 + 1 + 2 + 16 + 1 + 1, 37, 1.0, NATIVE("ab"), 2.0, NATIVE("c")),
        // The walk stops where the formatter refuses the format.
        EROW("ab%k%s", 2 + 16, 18, NATIVE("abc")),
        EROW("%Nd|ab%Nd%s", 32 + 1 + 2 + 32 + 3, 70, 5, 1, NATIVE("abc")),
        EROW("ab%5%%s", 2 + 16 + 3, 21, NATIVE("abc")),
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        for (bool wide : {false, true}) {
            FormatRun r;
            r.wide = wide;
            rows[i].call(r);
            EXPECT_EQ(r.estimate, wide ? rows[i].wide : rows[i].narrow)
                << "row " << i << " \"" << rows[i].format << "\"" << (wide ? " (wide)" : " (narrow)");
        }
    }
    EXPECT_EQ(EstimateNarrow(nullptr), 0);
    EXPECT_EQ(EstimateWide(nullptr), 0);
    // The largest star width counts without wrapping; the sum stops at INT_MAX.
    EXPECT_EQ(EstimateNarrow("%*d", INT_MIN, 1), INT_MAX);
    EXPECT_EQ(EstimateWide(u"%*s|%.*f", INT_MAX, u"a", INT_MAX, 1.0), INT_MAX);
}

// The estimate counts what a conversion usually writes; a string formatted
// from a longer text grows and formats again, in both widths, into an empty
// string and into one with a block of its own.
TEST(GuFormat, StringHoldsTextsBeyondTheEstimate)
{
    const std::u16string cjk = u"\u4E2D\u6587\u5B57";
    std::u16string longCjk;
    for (int i = 0; i < 1000; ++i)
        longCjk += cjk;
    static const GWCHAR* s_longCjk;
    s_longCjk = longCjk.c_str();
    struct StringRow {
        const char* format;
        std::u16string expected;
        bool beyondInWide; // longer than the estimate in a wide format too
        void (*call)(FormatRun&);
    };
#define SROW(fmt, expected, beyondInWide, ...)                                                                         \
    StringRow                                                                                                          \
    {                                                                                                                  \
        fmt, expected, beyondInWide, [](FormatRun& r) { r(fmt, __VA_ARGS__); }                                         \
    }
    const StringRow rows[] = {
        SROW("%500.2f", std::u16string(496, u' ') + u"1.50", true, 1.5),
        SROW("%.200e", u"1." + std::u16string(200, u'0') + u"e+00", true, 1.0),
        SROW("%a", u"0x1.0000000000000p+0", true, 1.0),
        SROW("%F", u"100000000000000000000.000000", true, 1e20),
        SROW("%-300a|", u"0x1.0000000000000p+0" + std::u16string(280, u' ') + u"|", true, 1.0),
        // A wide text or character in a narrow format: up to three bytes a
        // unit, decoded back.
        SROW("%ls", cjk, false, u"\u4E2D\u6587\u5B57"),
        SROW("<%ls>", u"<" + longCjk + u">", false, s_longCjk),
        SROW("%lc", u"\u20AC", false, u'\u20AC'),
    };
#undef SROW
    for (size_t i = 0; i < std::size(rows); ++i) {
        for (bool wide : {false, true}) {
            const std::string where =
                "row " + std::to_string(i) + " \"" + rows[i].format + "\"" + (wide ? " (wide)" : " (narrow)");
            FormatRun r;
            r.wide = wide;
            r.room = 0; // the strings alone
            rows[i].call(r);
            if (!wide || rows[i].beyondInWide) {
                EXPECT_LT(r.estimate, r.length) << where;
            }
            ASSERT_TRUE(r.viaString) << where;
            EXPECT_EQ(r.intoEmpty, rows[i].expected) << where << ": got \"" << Show(r.intoEmpty) << "\"";
            EXPECT_EQ(r.intoHeld, rows[i].expected) << where << " (own block)";
        }
    }
}

// Formats read alike when the formatter takes the same arguments from them:
// {a, b, alike}, run in both widths.
TEST(GuFormat, FormatsReadAlike)
{
    struct AlikeRow {
        const char* a;
        const char* b;
        bool alike;
    } rows[] = {
        {"%d : Unsupported error code", "Code %d non pris en charge", true},
        {"[%5d|%-s|%#.3x]", "(%d; %10.2s; %x)", true},
        {"%d%% done", "%d done", true}, // %% reads nothing
        {"%d", "%d%5%", true},          // nor does a % after a width
        {"plain", "", true},
        {"%d", "%s", false},
        {"%d", "%ld", false},
        {"%lld", "%I64d", false},
        {"%hs", "%S", false},
        {"%s=%d", "%d=%s", false}, // the order counts
        {"%d of %d", "%d", false},
        {"%d", "%d %s", false},
        {"%d", "", false},
        {"%*d", "%d", false},
        {"%*s %d", "%s %*d", false}, // and the place of each star
        {"%.*f", "%*f", false},
        {"%d", "%d%*%", false}, // a star reads, even before a %
        {"%d", "%d%", false},   // a format cut inside a conversion
        {"%s%y", "%s%y", true},
        {"%Nd", "%d", true},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(duvuro::detail::FormatsReadAlike(rows[i].a, rows[i].b), rows[i].alike) << "row " << i;
        EXPECT_EQ(duvuro::detail::FormatsReadAlike(rows[i].b, rows[i].a), rows[i].alike) << "row " << i;
        EXPECT_EQ(duvuro::detail::FormatsReadAlike(Widen(rows[i].a).c_str(), Widen(rows[i].b).c_str()), rows[i].alike)
            << "row " << i << " (wide)";
    }
    EXPECT_TRUE(duvuro::detail::FormatsReadAlike(static_cast<const char*>(nullptr), nullptr));
    EXPECT_FALSE(duvuro::detail::FormatsReadAlike(static_cast<const GWCHAR*>(nullptr), u""));
}

// The formatter, the estimate and the read-alike check each walk a format;
// on every conversion spec of the tests above they must take the same
// arguments, or a text pointer is read from a number's slot. Each row is a
// conversion, the shortest conversion that reads what it reads (its stars, size prefix
// and conversion), and its arguments; the conversion is followed by "|%s" and a
// sentinel text. The formatter must reach the sentinel (unless it refuses
// the conversion), the estimate must count it (or stop where the formatter
// refuses), and the read-alike check must take the conversion for its short
// form.
// A conversion cut by the end of the format has nothing after it to agree on (see
// RefusedFormats).
struct AgreementRun {
    bool wide = false;
    bool refused = false;      // the formatter refused the conversion
    bool reached = false;      // ... else its text ends with the sentinel
    bool shortReached = false; // the short form's text ends with the sentinel
    int counted = 0;           // what the sentinel added to the estimate
    bool alike = false;        // spec and short form read alike, with "|%s" after both
    bool alikeAlone = false;   // and without it

    static constexpr size_t kSentinel = 257;

    template <class... A>
    void operator()(const char* spec, const char* reads, A... args)
    {
        const std::string withSentinel = std::string(spec) + "|%s";
        const std::string shortWithSentinel = std::string(reads) + "|%s";
        const std::string sentinel = "<" + std::string(kSentinel - 2, 'z') + ">";
        if (wide) {
            const std::u16string f = Widen(withSentinel), g = Widen(shortWithSentinel), s = Widen(sentinel);
            const std::u16string alone = Widen(spec), shortAlone = Widen(reads);
            std::vector<GWCHAR> buf(kBuf * 2);
            const int n = GuFormatW(buf.data(), buf.size(), f.c_str(), ForWide(args)..., s.c_str());
            refused = n < 0;
            reached = !refused && EndsWith(std::u16string(buf.data(), size_t(n)), u"|" + s);
            const int m = GuFormatW(buf.data(), buf.size(), g.c_str(), ForWide(args)..., s.c_str());
            shortReached = m >= 0 && EndsWith(std::u16string(buf.data(), size_t(m)), u"|" + s);
            counted =
                EstimateWide(f.c_str(), ForWide(args)..., s.c_str()) - EstimateWide(alone.c_str(), ForWide(args)...);
            alike = duvuro::detail::FormatsReadAlike(f.c_str(), g.c_str());
            alikeAlone = duvuro::detail::FormatsReadAlike(alone.c_str(), shortAlone.c_str());
        } else {
            std::vector<char> buf(kBuf * 2);
            const char* f = withSentinel.c_str();
            const char* g = shortWithSentinel.c_str();
            const int n = GuFormatA(buf.data(), buf.size(), f, ForNarrow(args)..., sentinel.c_str());
            refused = n < 0;
            reached = !refused && EndsWith(std::string(buf.data(), size_t(n)), "|" + sentinel);
            const int m = GuFormatA(buf.data(), buf.size(), g, ForNarrow(args)..., sentinel.c_str());
            shortReached = m >= 0 && EndsWith(std::string(buf.data(), size_t(m)), "|" + sentinel);
            counted =
                EstimateNarrow(f, ForNarrow(args)..., sentinel.c_str()) - EstimateNarrow(spec, ForNarrow(args)...);
            alike = duvuro::detail::FormatsReadAlike(f, g);
            alikeAlone = duvuro::detail::FormatsReadAlike(spec, reads);
        }
    }

    template <class S>
    static bool EndsWith(const S& text, const S& tail)
    {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    }
};

struct SpecRow {
    const char* spec;
    const char* reads;
    void (*call)(AgreementRun&);
};
#define SPEC(spec, reads, ...)                                                                                         \
    SpecRow                                                                                                            \
    {                                                                                                                  \
        spec, reads, [](AgreementRun& r) { r(spec, reads, __VA_ARGS__); }                                              \
    }
#define SPEC_NO_ARGUMENT(spec, reads)                                                                                  \
    SpecRow                                                                                                            \
    {                                                                                                                  \
        spec, reads, [](AgreementRun& r) { r(spec, reads); }                                                           \
    }

TEST(GuFormat, EveryWalkReadsTheSameArguments)
{
    static int s_count;
    static const SpecRow rows[] = {
        // Integers: flags, widths and precisions read nothing, stars an int each.
        SPEC("%d", "%d", 42),
        SPEC("%i", "%i", 42),
        SPEC("%u", "%u", 7u),
        SPEC("%o", "%o", 8),
        SPEC("%x", "%x", 255),
        SPEC("%X", "%X", 255),
        SPEC("%#o", "%o", 8),
        SPEC("%#.0o", "%o", 0),
        SPEC("%#.3o", "%o", 8),
        SPEC("%#5o", "%o", 8),
        SPEC("%#x", "%x", 255),
        SPEC("%#X", "%X", 255),
        SPEC("%.0d", "%d", 0),
        SPEC("%.0x", "%x", 0),
        SPEC("%5.0d", "%d", 0),
        SPEC("%+d", "%d", 5),
        SPEC("% d", "%d", 5),
        SPEC("%+ d", "%d", 5),
        SPEC("% +d", "%d", 5),
        SPEC("%+u", "%u", 5u),
        SPEC("% u", "%u", 5u),
        SPEC("%5d", "%d", 42),
        SPEC("%-5d", "%d", 42),
        SPEC("%05d", "%d", -42),
        SPEC("%-05d", "%d", 42),
        SPEC("%05.3d", "%d", 42),
        SPEC("%.5d", "%d", -42),
        SPEC("%#08x", "%x", 255),
        SPEC("%+08d", "%d", 42),
        SPEC("% 05d", "%d", 42),
        SPEC("%#010o", "%o", 8),
        SPEC("%*d", "%*d", 5, 42),
        SPEC("%-*d", "%*d", 5, 42),
        SPEC("%*d", "%*d", -5, 42),
        SPEC("%.*d", "%.*d", 4, 42),
        SPEC("%.*d", "%.*d", -1, 42),
        SPEC("%*.*d", "%*.*d", 6, 4, 42),
        SPEC("%0*d", "%*d", 5, 42),
        SPEC("%10.40d", "%d", 1),
        SPEC("%.40u", "%u", 2u),
        SPEC("%+.40d", "%d", 1),
        SPEC("%p", "%p", reinterpret_cast<void*>(uintptr_t(0x1234abcd))),
        SPEC("%20p", "%p", static_cast<void*>(nullptr)),
        SPEC("%-18p", "%p", static_cast<void*>(nullptr)),
        SPEC("%020p", "%p", static_cast<void*>(nullptr)),
        SPEC("%#p", "%p", reinterpret_cast<void*>(uintptr_t(0xff))),
        SPEC("%#20p", "%p", static_cast<void*>(nullptr)),
        SPEC("%40p", "%p", static_cast<void*>(nullptr)),
        // Size prefixes: each reads its own type.
        SPEC("%hd", "%hd", 65537),
        SPEC("%hu", "%hu", -1),
        SPEC("%hhd", "%hhd", 257),
        SPEC("%hhu", "%hhu", -1),
        SPEC("%hhx", "%hhx", 0x1ff),
        SPEC("%ld", "%ld", -5L),
        SPEC("%lu", "%lu", 7UL),
        SPEC("%lld", "%lld", LLONG_MIN),
        SPEC("%llu", "%llu", ULLONG_MAX),
        SPEC("%llx", "%llx", ULLONG_MAX),
        SPEC("%llo", "%llo", ULLONG_MAX),
        SPEC("%I64d", "%I64d", -INT64_MAX),
        SPEC("%I64u", "%I64u", UINT64_MAX),
        SPEC("%I64X", "%I64X", UINT64_MAX),
        SPEC("%I64x", "%I64x", uint64_t(2)),
        SPEC("%I32d", "%I32d", int32_t(-7)),
        SPEC("%I32x", "%I32x", uint32_t(0xffffffffu)),
        SPEC("%I32u", "%I32u", 3u),
        SPEC("%Id", "%Id", ptrdiff_t(-3)),
        SPEC("%Iu", "%Iu", SIZE_MAX),
        SPEC("%zu", "%zu", SIZE_MAX),
        SPEC("%zd", "%zd", ptrdiff_t(-9)),
        SPEC("%zx", "%zx", size_t(255)),
        SPEC("%jd", "%jd", INTMAX_MIN),
        SPEC("%ju", "%ju", UINTMAX_MAX),
        SPEC("%td", "%td", ptrdiff_t(-1)),
        SPEC("%tx", "%tx", ptrdiff_t(16)),
        SPEC("%Ld", "%Ld", 1LL << 40),
        SPEC("%Nd", "%d", 5),
        SPEC("%Nx", "%x", 255),
        SPEC("%Ns", "%s", NATIVE("ab")),
        SPEC("%Nf", "%f", 1.5),
        SPEC("%lf", "%lf", 1.5),
        SPEC("%Lf", "%Lf", 2.25L),
        SPEC("%Le", "%Le", 1e400L),
        SPEC("%La", "%La", 3.0L),
        // Floating point.
        SPEC("%f", "%f", 1.5),
        SPEC("%.2f", "%f", 3.14159),
        SPEC("%.0f", "%f", 2.5),
        SPEC("%#.0f", "%f", 2.0),
        SPEC("%#.0e", "%e", 1.0),
        SPEC("%#.0a", "%a", 1.0),
        SPEC("%e", "%e", 1.0),
        SPEC("%E", "%E", 12345.678),
        SPEC("%.0e", "%e", 15000.0),
        SPEC("%g", "%g", 0.0001),
        SPEC("%G", "%G", 1e-10),
        SPEC("%.0g", "%g", 0.5),
        SPEC("%.3g", "%g", 999.9),
        SPEC("%#g", "%g", 1.0),
        SPEC("%#.3g", "%g", 123.0),
        SPEC("%#.1g", "%g", 1e10),
        SPEC("%#G", "%G", 0.00001),
        SPEC("%+f", "%f", 1.0),
        SPEC("% f", "%f", 1.0),
        SPEC("%+ f", "%f", 1.0),
        SPEC("%010.3f", "%f", -3.14159),
        SPEC("%-10.3f", "%f", 3.14159),
        SPEC("%-010.3f", "%f", 3.14159),
        SPEC("%+010.2e", "%e", 1.0),
        SPEC("%10.3e", "%e", 1.0),
        SPEC("%012.4g", "%g", 3.14159),
        SPEC("%-8g", "%g", 0.5),
        SPEC("%*.*f", "%*.*f", 8, 2, 3.14159),
        SPEC("%.*f", "%.*f", -1, 1.5),
        SPEC("%-*.1f", "%*f", -5, 2.5),
        SPEC("%*.*e", "%*.*e", -20, -5, 1.0),
        SPEC("%a", "%a", 3.0),
        SPEC("%A", "%A", 3.0),
        SPEC("%.1a", "%a", 1.0),
        SPEC("%.0a", "%a", 1.0),
        SPEC("%.3a", "%a", 1.0 / 3),
        SPEC("%.16a", "%a", 1.0),
        SPEC("%025a", "%a", 1.0),
        SPEC("%+a", "%a", 1.0),
        SPEC("%F", "%F", 1e20),
        SPEC("%Fd", "%F", 1.0),
        SPEC("% e", "%e", 1.0),
        SPEC("%05f", "%f", 1.0),
        SPEC("%-6f", "%f", 1.0),
        SPEC("%06.2f", "%f", 1.0),
        SPEC("%#f", "%f", 1.0),
        SPEC("%.20f", "%f", 0.1),
        SPEC("%.16e", "%e", DBL_MIN),
        SPEC("%.30e", "%e", 1.0 / 3),
        SPEC("%.17g", "%g", 0.1),
        SPEC("%.2e", "%e", 1.125),
        SPEC("%.1g", "%g", 2.5),
        SPEC("%.1100f", "%f", 1.0),
        SPEC("%.900e", "%e", 1.0 / 3),
        SPEC("%-48f", "%f", 1.0),
        SPEC("%.200e", "%e", 1.0),
        SPEC("%100.50g", "%g", 1.0),
        SPEC("%500.2f", "%f", 1.5),
        SPEC("%500a", "%a", 1.0),
        SPEC("%.30A", "%A", 1.0),
        SPEC("%-300a", "%a", 1.0),
        // Texts and characters of both widths.
        SPEC("%s", "%s", NATIVE("abc")),
        SPEC("%5s", "%s", NATIVE("abc")),
        SPEC("%-5s", "%s", NATIVE("abc")),
        SPEC("%-s", "%s", NATIVE("abc")),
        SPEC("%.2s", "%s", NATIVE("abc")),
        SPEC("%.0s", "%s", NATIVE("abc")),
        SPEC("%5.1s", "%s", NATIVE("abc")),
        SPEC("%10.2s", "%s", NATIVE("abc")),
        SPEC("%*s", "%*s", 5, NATIVE("ab")),
        SPEC("%*s", "%*s", -10, NATIVE("ab")),
        SPEC("%.*s", "%.*s", 1, NATIVE("abc")),
        SPEC("%05s", "%s", NATIVE("ab")),
        SPEC("%-05s", "%s", NATIVE("ab")),
        SPEC("%.3s", "%s", kNullNative),
        SPEC("%8s", "%s", kNullNative),
        SPEC("%S", "%S", OTHER("d")),
        SPEC("%hs", "%hs", "a"),
        SPEC("%ls", "%ls", u"b"),
        SPEC("%ws", "%ws", u"c"),
        SPEC("%.2hs", "%hs", "abc"),
        SPEC("%.2ls", "%ls", u"cde"),
        SPEC("%.0hs", "%hs", "abc"),
        SPEC("%.0ls", "%ls", u"cde"),
        SPEC("%5hs", "%hs", "ab"),
        SPEC("%-5ls", "%ls", u"cd"),
        SPEC("%05ls", "%ls", u"ef"),
        SPEC("%4hs", "%hs", "ab"),
        SPEC("%-4hs", "%hs", "ab"),
        SPEC("%04hs", "%hs", "ab"),
        SPEC("%.4hs", "%hs", "caf\xE9"),
        SPEC("%4.1hs", "%hs", "\xC3\xA9"),
        SPEC("%-3.2hs", "%hs", "\xE2\x82\xAC"),
        SPEC("%*hs", "%*hs", 6, "ab"),
        SPEC("%-*hs", "%*hs", 6, "ab"),
        SPEC("%.*hs", "%.*hs", 4, "abcdef"),
        SPEC("%*.*hs", "%*.*hs", 6, 4, "abc"),
        SPEC("%.*ls", "%.*ls", 3, u"abc"),
        SPEC("%4ls", "%ls", u"\u20AC"),
        SPEC("%-4ls", "%ls", u"\u20AC"),
        SPEC("%.3ls", "%ls", u"\u20ACx"),
        SPEC("%*ls", "%*ls", 4, u"ab"),
        SPEC("%-*ls", "%*ls", 4, u"ab"),
        SPEC("%c", "%c", 'a'),
        SPEC("%3c", "%c", 'x'),
        SPEC("%-3c", "%c", 'y'),
        SPEC("%03c", "%c", 'z'),
        SPEC("%5c", "%c", 'y'),
        SPEC("%hc", "%hc", 'p'),
        SPEC("%lc", "%lc", u'q'),
        SPEC("%wc", "%wc", u'r'),
        SPEC("%C", "%C", 's'),
        // Percent signs read nothing, unless a star comes before them.
        SPEC_NO_ARGUMENT("%%", ""),
        SPEC_NO_ARGUMENT("%5%", ""),
        SPEC_NO_ARGUMENT("%-3%", ""),
        SPEC("%*%", "%*%", 5),
        // Refused by the formatter: the estimate stops there, or reads the
        // argument with the right type and goes on.
        SPEC("%n", "%n", &s_count),
        SPEC("%y", "%y", 1),
        SPEC("%Z", "%Z", 1),
        SPEC("%k", "%k", 1),
        SPEC("%hq", "%hq", 1),
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        for (bool wide : {false, true}) {
            const std::string where =
                "row " + std::to_string(i) + " \"" + rows[i].spec + "\"" + (wide ? " (wide)" : " (narrow)");
            AgreementRun r;
            r.wide = wide;
            rows[i].call(r);
            EXPECT_TRUE(r.shortReached || r.refused) << where << ": the row's short form reads other arguments";
            if (r.refused) {
                EXPECT_TRUE(r.counted == 0 || r.counted == int(1 + AgreementRun::kSentinel))
                    << where << ": " << r.counted;
            } else {
                EXPECT_TRUE(r.reached) << where << " (formatter)";
                EXPECT_EQ(r.counted, int(1 + AgreementRun::kSentinel)) << where << " (estimate)";
            }
            EXPECT_TRUE(r.alike) << where << " (read-alike check)";
            EXPECT_TRUE(r.alikeAlone) << where << " (read-alike check, spec alone)";
        }
    }
    EXPECT_EQ(s_count, 0);
}

// A string estimates and formats with one argument list, and may format again.
std::u16string EstimateThenFormat(int* estimate, const GWCHAR* format, ...)
{
    va_list ap;
    va_start(ap, format);
    *estimate = GuFormatEstimateW(format, ap);
    std::u16string s(size_t(*estimate) + 1, u'\0');
    const int n = GuVFormatW(&s[0], s.size(), format, ap);
    const int again = GuVFormatW(&s[0], s.size(), format, ap);
    va_end(ap);
    s.resize(n == again && n >= 0 ? size_t(n) : 0);
    return s;
}

TEST(GuFormat, OneListServesEstimateAndFormat)
{
    int estimate = 0;
    EXPECT_EQ(EstimateThenFormat(&estimate, u"%s: %d items in %.2f s", u"copy", 12, 3.14159),
              u"copy: 12 items in 3.14 s");
    EXPECT_EQ(estimate, 4 + 2 + 32 + 10 + 314 + 2);
}

} // namespace
