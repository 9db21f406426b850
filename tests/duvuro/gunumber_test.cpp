// Number conversion: integers and floating point to text, the parsers,
// byte order and the bounded formatting functions.
#include "duvuro/gunumber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "duvuro/guformat.h"
#include "duvuro/gustring.h"

namespace {

// Each char becomes one 16-bit unit with no decoding, so this is right only for plain ASCII, which
// is what the expected texts here are.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The narrow text as a GWCHAR buffer for the W forms.
struct WideText {
    // A std::u16string cannot stand for a null pointer, so null is remembered apart from the text.
    // That keeps a null argument distinct from an empty one.
    explicit WideText(const char* s) : null(!s), text(s ? Wide(s) : std::u16string()) {}
    // The pointer belongs to text, so the WideText has to outlive its use. The loops below keep it
    // in a local for the whole pass.
    const GWCHAR* get() const { return null ? nullptr : text.c_str(); }
    bool null;
    std::u16string text;
};

} // namespace

TEST(GuNumberText, Integers)
{
    struct Row {
        const char* what;
        // The lambdas capture nothing and so convert to plain function pointers. With the value
        // fixed inside each lambda, writers of different integer types can share one table.
        char* (*narrow)(char*);
        GWCHAR* (*wide)(GWCHAR*);
        std::string text;
    } rows[] = {
        {"int min", [](char* b) { return GuIntToStrA(INT32_MIN, b); },
         [](GWCHAR* b) { return GuIntToStrW(INT32_MIN, b); }, "-2147483648"},
        {"int max", [](char* b) { return GuIntToStrA(INT32_MAX, b); },
         [](GWCHAR* b) { return GuIntToStrW(INT32_MAX, b); }, "2147483647"},
        {"int 0", [](char* b) { return GuIntToStrA(0, b); }, [](GWCHAR* b) { return GuIntToStrW(0, b); }, "0"},
        {"int -1", [](char* b) { return GuIntToStrA(-1, b); }, [](GWCHAR* b) { return GuIntToStrW(-1, b); }, "-1"},
        {"int64 min", [](char* b) { return GuInt64ToStrA(INT64_MIN, b); },
         [](GWCHAR* b) { return GuInt64ToStrW(INT64_MIN, b); }, "-9223372036854775808"},
        {"int64 max", [](char* b) { return GuInt64ToStrA(INT64_MAX, b); },
         [](GWCHAR* b) { return GuInt64ToStrW(INT64_MAX, b); }, "9223372036854775807"},
        {"uint 0", [](char* b) { return GuUIntToStrA(0, b); }, [](GWCHAR* b) { return GuUIntToStrW(0, b); }, "0"},
        {"uint max", [](char* b) { return GuUIntToStrA(UINT32_MAX, b); },
         [](GWCHAR* b) { return GuUIntToStrW(UINT32_MAX, b); }, "4294967295"},
        {"uint64 max", [](char* b) { return GuUnint64ToStrA(UINT64_MAX, b); },
         [](GWCHAR* b) { return GuUnint64ToStrW(UINT64_MAX, b); }, "18446744073709551615"},
        {"uint64 10", [](char* b) { return GuUnint64ToStrA(10, b); }, [](GWCHAR* b) { return GuUnint64ToStrW(10, b); },
         "10"},
    };
    int i = 0;
    for (const Row& r : rows) {
        char narrow[GU_INTTOSTR_SIZE];
        // For two char pointers EXPECT_EQ compares addresses, so this asks that the writer return
        // the very buffer it was given. The text is compared on the next line through std::string.
        EXPECT_EQ(r.narrow(narrow), narrow) << "row " << i << ": " << r.what;
        EXPECT_EQ(std::string(narrow), r.text) << "row " << i << ": " << r.what;
        GWCHAR wide[GU_INTTOSTR_SIZE];
        EXPECT_EQ(r.wide(wide), wide) << "row " << i << ": " << r.what;
        EXPECT_EQ(std::u16string(wide), Wide(r.text)) << "row " << i << ": " << r.what;
        ++i;
    }
    // Cleared first, so that EINVAL can only have come from the call with the null buffer and not
    // from something earlier.
    errno = 0;
    EXPECT_EQ(GuIntToStrA(5, nullptr), nullptr);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(GuUnint64ToStrW(5, nullptr), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

// Units past the writers' 64-unit field, filled with a sentinel that must
// survive every call.
constexpr size_t kGuard = 16;

// Writes value with the A and W forms into buffers larger than the field and
// checks what every call must give: the buffer back, a terminator inside
// the field, the same text from both forms, nothing touched past the field.
// The narrow text, or "" when there is no terminator to read up to.
template <class F>
std::string WrittenText(F value, char* (*narrow)(F, char*), GWCHAR* (*wide)(F, GWCHAR*), size_t field, int row)
{
    // Both arrays have the size of the double field plus the guard, also when floats are written.
    // The field passed in must therefore not exceed GU_DOUBLETOSTR_SIZE, or the guard loop would
    // run off the arrays.
    char a[GU_DOUBLETOSTR_SIZE + kGuard];
    GWCHAR w[GU_DOUBLETOSTR_SIZE + kGuard];
    // The fill is not zero, so a terminator found later was put there by the call.
    std::memset(a, '#', sizeof a);
    for (GWCHAR& c : w)
        c = u'#';
    EXPECT_EQ(narrow(value, a), a) << "row " << row;
    EXPECT_EQ(wide(value, w), w) << "row " << row;
    // The check starts at the end of the field, not at the end of the text: a writer may use the
    // units after its terminator as long as it stays inside the field.
    for (size_t k = field; k < field + kGuard; ++k) {
        EXPECT_EQ(a[k], '#') << "row " << row << ", unit " << k;
        EXPECT_EQ(w[k], u'#') << "row " << row << ", unit " << k;
    }
    // Without a terminator std::find gives w + field, so the length equals field and the next
    // check fails. The length never exceeds the field, which keeps the string built from it below
    // within bounds.
    const size_t wideLength = std::find(w, w + field, u'\0') - w;
    EXPECT_LT(wideLength, field) << "row " << row;
    const bool ended = std::memchr(a, 0, field) != nullptr;
    EXPECT_TRUE(ended) << "row " << row;
    // EXPECT_TRUE does not end the function, so this return is what keeps std::string(a) from
    // reading on past the array when no terminator was written.
    if (!ended)
        return std::string();
    const std::string text(a);
    EXPECT_EQ(std::u16string(w, wideLength), Wide(text)) << "row " << row;
    return text;
}

// Every value is written in both widths, compared with its expected text, and, NaN apart, parsed
// back by both parsers to the identical value.
TEST(GuNumberText, FixedNotation)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double dmax = std::numeric_limits<double>::max();
    // The sign and the terminator count against the field of 64. 1e62 has 63 digits and just fits
    // with its terminator; -1e62 has the same digits and a sign, 64 characters, and so turns to
    // the exponent form.
    struct Row {
        double value;
        std::string text;
    } rows[] = {
        {2.5, "2.5"},
        {3.0, "3"},
        {0.1, "0.1"},
        {-1.25, "-1.25"},
        {0.0, "0"},
        {1.0 / 3, "0.33333333333333331"},
        {inf, "inf"},
        {-inf, "-inf"},
        {std::nan(""), "nan"},
        // 63 characters still fit the field and stay fixed...
        {1e62, "100000000000000003502199685943161173046080317798311825604870144"},
        {-2e61, "-19999999999999998987742705941480377339272900220268201461678080"},
        {1e-45, "0.0000000000000000000000000000000000000000000010000000000000000"},
        // ...64 do not. Mended: the shortest exponent text that reads back
        // as the value, where a cut gave another number.
        {1e63, "1e+63"},
        {-1e62, "-1e+62"},
        {1e-46, "1e-46"},
        {1e70, "1e+70"},
        {dmax, "1.7976931348623157e+308"},
        {-dmax, "-1.7976931348623157e+308"},
        {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {1e-300, "1e-300"},
        {-1e-300, "-1e-300"},
        {1.2345e-300, "1.2345e-300"},
        {123456.789e-310, "1.23456789e-305"},
    };
    int i = 0;
    for (const Row& r : rows) {
        const std::string text = WrittenText(r.value, GuDoubleToStrA, GuDoubleToStrW, GU_DOUBLETOSTR_SIZE, i);
        EXPECT_EQ(text, r.text) << "row " << i;
        // NaN is unequal even to itself, so the comparison by value would fail for that row
        // although the text is right.
        if (!std::isnan(r.value)) {
            // The comparison is exact on purpose: the text has to name the same double again. That
            // is why a third needs all 17 digits, 0.33333333333333331.
            EXPECT_EQ(GuStrToDoubleA(text.c_str()), r.value) << "row " << i << ": " << text;
            EXPECT_EQ(GuStrToDoubleW(Wide(text).c_str()), r.value) << "row " << i << ": " << text;
        }
        ++i;
    }

    // No float's fixed text outgrows the field (the longest is -denorm_min's
    // 55 characters), so these all stay fixed.
    const float fmin = std::numeric_limits<float>::min();
    const float tiny = std::numeric_limits<float>::denorm_min();
    struct FloatRow {
        float value;
        std::string text;
    } floats[] = {
        {2.5f, "2.5"},
        {3.0f, "3"},
        {0.1f, "0.1"}, // chosen in float arithmetic: one decimal
        {-0.75f, "-0.75"},
        {1.0f / 3, "0.33333334"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {std::numeric_limits<float>::max(), "340282346638528859811704183484516925440"},
        {-fmin, "-0.000000000000000000000000000000000000011754944"},
        {tiny, "0.0000000000000000000000000000000000000000000014012985"},
        {-tiny, "-0.0000000000000000000000000000000000000000000014012985"},
    };
    i = 0;
    for (const FloatRow& r : floats) {
        // F is deduced as float from the value and from both function pointers, so the three must
        // agree. The field checked is now the float writers' own size.
        const std::string text = WrittenText(r.value, GuFloatToStrA, GuFloatToStrW, GU_FLOATTOSTR_SIZE, i);
        EXPECT_EQ(text, r.text) << "row " << i;
        // This table has no NaN row, so every row can be compared by value without a test for it.
        EXPECT_EQ(GuStrToFloatA(text.c_str()), r.value) << "row " << i << ": " << text;
        EXPECT_EQ(GuStrToFloatW(Wide(text).c_str()), r.value) << "row " << i << ": " << text;
        ++i;
    }

    // Trying exponent texts leaves errno as it was.
    char text[GU_DOUBLETOSTR_SIZE];
    // denorm_min takes the exponent form (5e-324 above) and is subnormal, a result for which the C
    // library's strtod may set ERANGE. None of that may reach the caller's errno.
    errno = 0;
    GuDoubleToStrA(std::numeric_limits<double>::denorm_min(), text);
    EXPECT_EQ(errno, 0);
    errno = 0;
    EXPECT_EQ(GuDoubleToStrA(1.0, nullptr), nullptr);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(GuFloatToStrW(1.0f, nullptr), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

namespace {

// The rule as written: multiplied by ten in its own precision until floor
// gives it back.
template <class F>
int DecimalsByFloor(F value)
{
    // NaN never equals its own floor, so without this test the loop below would not end for it. An
    // infinity equals its floor and would give 0 anyway.
    if (!std::isfinite(value))
        return 0;
    int n = 0;
    // 0.25 goes 0.25, 2.5, 25 and gives 2. The loop ends for every finite value, because the
    // product at the latest becomes integral once it is too large for its type to hold a fraction.
    // The product is rounded at each step, so 0.1f reaches exactly 1 after one step and gives 1.
    for (F w = value; w != std::floor(w); w *= F(10))
        ++n;
    return n;
}

// Values around the limits of the integrality test and across magnitudes:
// powers of two near the last fraction bit, their neighbours, subnormals,
// and random bit patterns of every exponent.
template <class F, class Bits>
std::vector<F> DecimalProbe()
{
    std::vector<F> v = {F(0),
                        -F(0),
                        F(0.5),
                        F(-7),
                        F(1) / F(3),
                        std::numeric_limits<F>::denorm_min(),
                        std::numeric_limits<F>::min(),
                        std::numeric_limits<F>::max()};
    // 53 for double and 24 for float. From 2 to the power digits - 1 upwards neighbouring values
    // are at least 1 apart and no fraction is left, so the exponents below run from just under
    // that limit to just over it.
    const int digits = std::numeric_limits<F>::digits;
    for (int e = digits - 4; e <= digits + 1; ++e) {
        const F p = std::ldexp(F(1), e);
        // Near the limit some sums round back to p: for double, 2^52 + 0.5 gives 2^52 again, while
        // 2^52 - 0.5 is still exact. The repeated values do no harm.
        for (F x : {p, std::nextafter(p, F(0)), std::nextafter(p, p * 2), p + F(0.5), p - F(0.5), p + F(0.25)})
            for (F s : {F(1), F(-1)})
                v.push_back(s * x);
    }
    // The fixed start value makes the sequence the same on every run, so a failing value can be
    // found again. The unsigned arithmetic below wraps modulo 2^64 by design.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Takes the top bits of the state: all 64 for uint64_t (a shift of 0), the upper 32 for
        // uint32_t. In a generator modulo a power of two the low bits repeat after short periods.
        Bits bits = Bits(state >> (64 - 8 * sizeof(Bits)));
        F x;
        // Bits must have the same size as F, as in the pairs double with uint64_t and float with
        // uint32_t. Copying the bytes avoids reading an integer through a pointer to a floating
        // type.
        std::memcpy(&x, &bits, sizeof x);
        // Patterns with all exponent bits set are infinities or NaNs and are dropped, so the loop
        // may add fewer than 20000 values.
        if (std::isfinite(x))
            v.push_back(x);
    }
    return v;
}

} // namespace

// The writers choose their decimals without calling floor; the choice must
// be the rule's for every value, and the text the formatter's "%.*f" of it.
TEST(GuNumberText, DecimalsFollowTheRule)
{
    for (double x : DecimalProbe<double, uint64_t>()) {
        const int n = DecimalsByFloor(x);
        // ASSERT and not EXPECT: the expected text is built from n, so after a wrong count the
        // comparisons below would say nothing more.
        ASSERT_EQ(duvuro::detail::ExactDecimals(x), n) << x;
        // Large enough for every finite double in this form: the largest has 309 digits and no
        // decimals, the smallest a few hundred decimals.
        char expected[2048];
        const int length = GuFormatA(expected, sizeof expected, "%.*f", n, x);
        char text[GU_DOUBLETOSTR_SIZE];
        GuDoubleToStrA(x, text);
        // The length leaves out the terminator, so 63 still fits the field of 64. From 64 on the
        // writer gives an exponent text, which is not the one formatted here.
        if (length < GU_DOUBLETOSTR_SIZE) {
            EXPECT_STREQ(text, expected) << x;
        }
        // A GuString is not bound to the field, so here the full fixed text is expected for every
        // value, also for those where the buffer writer changes to an exponent.
        GuString s;
        EXPECT_EQ(std::u16string(s.FromDouble(x)), Wide(expected)) << x;
    }
    for (float x : DecimalProbe<float, uint32_t>()) {
        const int n = DecimalsByFloor(x);
        ASSERT_EQ(duvuro::detail::ExactDecimals(x), n) << x;
        char expected[2048];
        // A float widens to double without change, so the formatter prints its exact value. The
        // count n still comes from float arithmetic; taken from the widened 0.1f it would be
        // larger than 1.
        GuFormatA(expected, sizeof expected, "%.*f", n, double(x));
        char text[GU_FLOATTOSTR_SIZE];
        // No condition on the length here, unlike for doubles, because every float's fixed text
        // fits the field.
        EXPECT_STREQ(GuFloatToStrA(x, text), expected) << x;
        GuString s;
        EXPECT_EQ(std::u16string(s.FromFloat(x)), Wide(expected)) << x;
    }
    // Decimals beyond what a double holds take the formatter's road: its
    // zeros after the last digit.
    GuString s;
    EXPECT_EQ(std::u16string(s.FromDouble(0.5, 1200)), u"0.5" + std::u16string(1199, u'0'));
}

TEST(GuNumberParse, Integers)
{
    struct Row {
        const char* text;
        // With -1 and -2 the number's own prefix sets the base: "010" is octal 8 and "0xFF" is
        // 255. Other entries are passed on as the base, and base 1 must give 0.
        int base; // -1: GuStrToIntA/W, -2: GuStrToUnint64A/W, else GuStrToIntExA/W
        // Unsigned results are stored as the same 64 bits and cast back before the comparison, so
        // UINT64_MAX stands here as -1. The int32_t cast does the same for the narrower parsers.
        int64_t value;
    } rows[] = {
        {"  -0x1A", 16, -26},
        {"010", -1, 8},
        {"0x", -1, 0},
        {"z", -1, 0},
        {"0x7fffffff", -1, INT32_MAX},
        {"4294967297", -1, 1}, // the low 32 bits
        {"-2147483648", -1, INT32_MIN},
        {"12", 1, 0},
        {"zz", 16, 0},
        {"777", 8, 511},
        {"778", 8, 63},
        {"-5", -2, 0},
        {"0xFF", -2, 255},
        {"+017", -2, 15},
        {" 18446744073709551615", -2, int64_t(UINT64_MAX)},
    };
    int i = 0;
    for (const Row& r : rows) {
        const WideText w(r.text);
        if (r.base == -1) {
            EXPECT_EQ(GuStrToIntA(r.text), int32_t(r.value)) << "row " << i;
            EXPECT_EQ(GuStrToIntW(w.get()), int32_t(r.value)) << "row " << i;
        } else if (r.base == -2) {
            EXPECT_EQ(GuStrToUnint64A(r.text), uint64_t(r.value)) << "row " << i;
            EXPECT_EQ(GuStrToUnint64W(w.get()), uint64_t(r.value)) << "row " << i;
        } else {
            // Parsing ends at the first character that is no digit of the base: "778" in base 8
            // stops at the 8 and gives 7 * 8 + 7 = 63, and "zz" has no digit at all and gives 0.
            EXPECT_EQ(GuStrToIntExA(r.text, r.base), int32_t(r.value)) << "row " << i;
            EXPECT_EQ(GuStrToIntExW(w.get(), r.base), int32_t(r.value)) << "row " << i;
        }
        ++i;
    }
    EXPECT_EQ(GuStrToInt64A("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(GuStrToInt64W(u"0x7FFFFFFFFFFFFFFF"), INT64_MAX);
    errno = 0;
    EXPECT_EQ(GuStrToIntA(nullptr), 0);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(GuStrToUnint64W(nullptr), 0u);
    EXPECT_EQ(errno, EINVAL);
}

// Base 0 takes the base from the prefix, so "08" is octal and stops after the 0. The bases 1, 17
// and -1 are refused with 0, and a second sign, as in "--5", leaves no number.
TEST(GuStrToIntBaseW, Rules)
{
    struct Row {
        const GWCHAR* text;
        int base;
        int64_t value;
    } rows[] = {
        {u"0x1F", 0, 31},
        {u"017", 0, 15},
        {u"08", 0, 0}, // 8 is no octal digit
        {u"12", 1, 0},
        {u"12", 17, 0},
        {u"12", -1, 0},
        {u" +5", 10, 5},
        {u"\t\n 42", 10, 42},
        {u"-0x10", 0, -16},
        {u"-7", 10, -7},
        {u"0x1A", 16, 26},
        {u"1a", 16, 26},
        {u"FFg", 16, 255},
        {u"101", 2, 5},
        {u"102", 2, 2},
        {u"z", 10, 0},
        {u"0x", 0, 0},
        {u"", 10, 0},
        {u"--5", 10, 0},
        {u"9223372036854775807", 10, INT64_MAX},
        // No overflow test: the 64-bit arithmetic wraps.
        {u"9223372036854775808", 10, INT64_MIN},
        {u"18446744073709551617", 10, 1},
    };
    int i = 0;
    for (const Row& r : rows) {
        // The wrapping rows are plain arithmetic modulo 2^64: 18446744073709551617 is 2^64 + 1 and
        // gives 1, and 9223372036854775808 is 2^63, whose bits read as INT64_MIN.
        EXPECT_EQ(GuStrToIntBaseW(r.text, r.base), r.value) << "row " << i;
        ++i;
    }
    errno = 0;
    EXPECT_EQ(GuStrToIntBaseW(nullptr, 10), 0);
    EXPECT_EQ(errno, EINVAL);
}

TEST(GuNumberParse, FloatingPoint)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* text;
        double value;
        // Only true is checked. A false row makes no demand on errno, which leaves room for the
        // subnormal row, where a library may or may not report ERANGE.
        bool range; // ERANGE expected
    } rows[] = {
        {"2.5", 2.5, false},
        {"  -1.5e3x", -1500, false},
        {"+.5", 0.5, false},
        {"1,5", 1, false}, // the "C" decimal point only
        {"abc", 0, false},
        {"", 0, false},
        {".", 0, false},
        {"--1", 0, false},
        {"-+1", 0, false},
        {"1e", 1, false},
        {"1e+", 1, false},
        {"0x1p4", 16, false},
        {"0x.8", 0.5, false},
        {"0x", 0, false},
        {"0xg", 0, false},
        {"inf", inf, false},
        {"-Infinity", -inf, false},
        {"1e400", inf, true},
        {"-1e400", -inf, true},
        {"1e-400", 0, true},
        {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min(), false},
        {"0.1", 0.1, false},
        {"123456789012345678901234567890", 123456789012345678901234567890.0, false},
    };
    int i = 0;
    for (const Row& r : rows) {
        const WideText w(r.text);
        // A successful call need not clear errno, so it is reset before each parser. The outcome
        // is saved at once, before another call can change it.
        errno = 0;
        const double a = GuStrToDoubleA(r.text);
        const bool rangeA = errno == ERANGE;
        errno = 0;
        const double b = GuStrToDoubleW(w.get());
        const bool rangeW = errno == ERANGE;
        if (r.range) {
            EXPECT_TRUE(rangeA) << "row " << i;
            EXPECT_TRUE(rangeW) << "row " << i;
        }
        // The longest valid start counts: "1e+" has no exponent digits and stays 1, "0x" is the 0
        // before the x, and "0x.8" is 8/16 = 0.5.
        EXPECT_EQ(a, r.value) << "row " << i;
        EXPECT_EQ(b, r.value) << "row " << i;
        // The double rounded to float is the expected value, so 1e400 stays infinite and the
        // smallest double becomes 0.
        EXPECT_EQ(GuStrToFloatA(r.text), float(r.value)) << "row " << i;
        EXPECT_EQ(GuStrToFloatW(w.get()), float(r.value)) << "row " << i;
        ++i;
    }
    EXPECT_TRUE(std::isnan(GuStrToDoubleA("nan")));
    EXPECT_TRUE(std::isnan(GuStrToDoubleW(u"nan(123)")));
    EXPECT_EQ(GuStrToDoubleA(nullptr), 0.0);
    // Longer than the stack copy of a wide number.
    const std::u16string longNumber = u"1." + std::u16string(300, u'0') + u"1";
    // 303 units in all. The last 1 is the 301st decimal, far below the precision of a double at 1,
    // so a complete reading still gives exactly 1.0.
    EXPECT_EQ(GuStrToDoubleW(longNumber.c_str()), 1.0);
}

// One test sets the process locale to a comma-decimal one: the parsers and
// writers still follow the "C" rules.
TEST(GuNumberParse, IgnoresTheProcessLocale)
{
    // The same locales under the spellings of different systems. The first one that is installed
    // and really uses a comma is taken.
    const char* candidates[] = {"de_DE.UTF-8",       "de_DE.utf8",  "de_DE",       "fr_FR.UTF-8", "fr_FR.utf8",
                                "nl_NL.UTF-8",       "it_IT.UTF-8", "es_ES.UTF-8", "ru_RU.UTF-8", "German_Germany.1252",
                                "French_France.1252"};
    const char* chosen = nullptr;
    for (const char* name : candidates) {
        // setlocale returns null and changes nothing when the name is unknown. A known name is set
        // even if its decimal point turns out not to be a comma, and then the search goes on.
        if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',') {
            chosen = name;
            break;
        }
    }
    if (!chosen) {
        // The search may have left another locale set, and GTEST_SKIP returns from the test, so
        // the reset has to come first.
        std::setlocale(LC_ALL, "C");
        GTEST_SKIP() << "no locale with a comma decimal point is installed";
    }
    EXPECT_EQ(GuStrToDoubleA("1.5"), 1.5) << chosen;
    // The comma must end the number even though the process locale now calls it the decimal point.
    EXPECT_EQ(GuStrToDoubleA("1,5"), 1.0) << chosen;
    EXPECT_EQ(GuStrToDoubleW(u"2.25e1"), 22.5) << chosen;
    EXPECT_EQ(GuStrToFloatA("0.5"), 0.5f) << chosen;
    char text[GU_DOUBLETOSTR_SIZE];
    EXPECT_STREQ(GuDoubleToStrA(2.5, text), "2.5") << chosen;
    // This value takes the exponent form, so both ways of writing a double are tried under the
    // comma locale.
    EXPECT_STREQ(GuDoubleToStrA(-1.2345e-300, text), "-1.2345e-300") << chosen;
    EXPECT_EQ(GuSnprintfA(text, sizeof text, "%.2f", 0.5), 4) << chosen;
    EXPECT_STREQ(text, "0.50") << chosen;
    GuString s(u"3.75rest");
    float v = 0;
    // Only the number at the front is read; the letters after it end it.
    EXPECT_TRUE(s.TrimLeftValue(v)) << chosen;
    EXPECT_EQ(v, 3.75f) << chosen;
    EXPECT_EQ(GuString(u"6.5").ToDouble(), 6.5) << chosen;
    EXPECT_EQ(std::u16string(GuString().FromDouble(0.25)), u"0.25") << chosen;
    // The locale belongs to the whole process, so later tests would inherit it. The checks above
    // are all EXPECT, which do not return early, so this line is reached even when one fails.
    std::setlocale(LC_ALL, "C");
}

TEST(GuNumberBytes, Reversal)
{
    uint32_t value;
    // The bytes are given in memory order, so the expected result is the same on little-endian and
    // big-endian hosts.
    const unsigned char in[4] = {0x11, 0x22, 0x33, 0x44};
    std::memcpy(&value, in, 4);
    const uint32_t returned = GuMapLong(&value);
    unsigned char out[4];
    std::memcpy(out, &value, 4);
    EXPECT_EQ(out[0], 0x44);
    EXPECT_EQ(out[1], 0x33);
    EXPECT_EQ(out[2], 0x22);
    EXPECT_EQ(out[3], 0x11);
    EXPECT_EQ(returned, value);

    uint16_t s = 0x1234;
    EXPECT_EQ(GuMapShort(&s), 0x3412);
    EXPECT_EQ(s, 0x3412);
    uint64_t l = 0x0102030405060708ULL;
    EXPECT_EQ(GuMapInt64(&l), 0x0807060504030201ULL);
    EXPECT_EQ(l, 0x0807060504030201ULL);

    float f = 1.5f;
    unsigned char fb[4], fr[4];
    std::memcpy(fb, &f, 4);
    const float fm = GuMapFloat(&f);
    std::memcpy(fr, &f, 4);
    // Compared byte by byte and not as a number, since a reversed float is an arbitrary bit
    // pattern and may even be a NaN for other inputs.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(fr[k], fb[3 - k]) << "byte " << k;
    EXPECT_EQ(std::memcmp(&fm, &f, 4), 0);
    GuMapFloat(&f);
    EXPECT_EQ(f, 1.5f);
    double d = -2.75;
    GuMapDouble(&d);
    // Shows that the first call changed something; otherwise a function that does nothing would
    // pass the check after the second call.
    EXPECT_NE(d, -2.75);
    GuMapDouble(&d);
    EXPECT_EQ(d, -2.75);

    // Arrays: into another array and in place; a count of 0 writes nothing.
    const uint16_t shorts[3] = {0x0102, 0x0304, 0x0506};
    // The 7s show what was written: a count of 0 must leave the first element alone, and a count
    // of 2 must leave the third.
    uint16_t shortsOut[3] = {7, 7, 7};
    GuMapShorts(0, shorts, shortsOut);
    EXPECT_EQ(shortsOut[0], 7);
    GuMapShorts(2, shorts, shortsOut);
    EXPECT_EQ(shortsOut[0], 0x0201);
    EXPECT_EQ(shortsOut[1], 0x0403);
    EXPECT_EQ(shortsOut[2], 7);
    uint32_t longs[2] = {0x01020304, 0xA0B0C0D0};
    // Source and destination are the same array, so each element must be read before its own place
    // is overwritten.
    GuMapLongs(2, longs, longs);
    EXPECT_EQ(longs[0], 0x04030201u);
    EXPECT_EQ(longs[1], 0xD0C0B0A0u);
    uint64_t wides[1] = {0x1122334455667788ULL};
    GuMapInt64s(1, wides, wides);
    EXPECT_EQ(wides[0], 0x8877665544332211ULL);
    float floats[2] = {1.0f, -3.5f};
    GuMapFloats(2, floats, floats);
    GuMapFloats(2, floats, floats);
    EXPECT_EQ(floats[0], 1.0f);
    EXPECT_EQ(floats[1], -3.5f);
    double doubles[2] = {0.1, 1e300};
    double doublesOut[2];
    // Once into another array and once in place; the two reversals together must restore the
    // values bit for bit.
    GuMapDoubles(2, doubles, doublesOut);
    GuMapDoubles(2, doublesOut, doublesOut);
    EXPECT_EQ(doublesOut[0], 0.1);
    EXPECT_EQ(doublesOut[1], 1e300);
}

TEST(GuSnprintf, BoundsAndExactFit)
{
    struct Row {
        // The count includes the terminator. "hello" needs 6; with 5 the buffer gets "hell" and
        // its terminator, and the result is -1 instead of a length.
        int count;
        int result;
        std::string buffer; // "#" marks a buffer left untouched
    } rows[] = {
        {4, -1, "hel"},
        {5, -1, "hell"},
        {6, 5, "hello"}, // exact fit: the text and its terminator
        {100, 5, "hello"},
        {1, -1, ""},
        // Mended: a count of 0 or less measures and writes nothing.
        {0, 5, "#"},
        {-1, 5, "#"},
    };
    int i = 0;
    for (const Row& r : rows) {
        char narrow[16];
        std::memset(narrow, '#', sizeof narrow);
        // Ends the untouched buffer after one unit so that it reads as "#". A count of 1 writes
        // only a terminator over that unit, which reads as "" and so can be told from no write at
        // all.
        narrow[1] = 0;
        EXPECT_EQ(GuSnprintfA(narrow, r.count, "%s", "hello"), r.result) << "row " << i;
        EXPECT_EQ(std::string(narrow), r.buffer) << "row " << i;
        GWCHAR wide[16];
        for (GWCHAR& c : wide)
            c = u'#';
        wide[1] = 0;
        EXPECT_EQ(GuSnprintfW(wide, r.count, u"%s", u"hello"), r.result) << "row " << i;
        EXPECT_EQ(std::u16string(wide), Wide(r.buffer)) << "row " << i;
        ++i;
    }
    // Measuring needs no buffer: "12-345" has 6 characters, and the terminator is not counted.
    EXPECT_EQ(GuSnprintfA(nullptr, 0, "%d-%d", 12, 345), 6);
    EXPECT_EQ(GuSnprintfW(nullptr, -5, u"%d", 7), 1);
    // A refused format.
    char text[16];
    EXPECT_EQ(GuSnprintfA(text, sizeof text, "%k"), -1);
    // With a count of 0 a valid format gives its length, so here -1 can only mean the refusal.
    // With a buffer, as in the line before, -1 is also the result for a cut text.
    EXPECT_EQ(GuSnprintfW(nullptr, 0, u"%k"), -1);
}
