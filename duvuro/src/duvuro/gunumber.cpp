// Number conversion: one template per job over the character type, so the
// narrow and wide forms cannot drift apart.
#include "duvuro/gunumber.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>

#include "duvuro/detail/gudigits.h"
#include "duvuro/guformat.h"
#include "duvuro/gumem.h"

namespace {

// A unit as an unsigned value: a narrow byte above 0x7F is never negative.
inline unsigned Unit(char c) { return static_cast<unsigned char>(c); }
inline unsigned Unit(GWCHAR c) { return c; }

template <class C>
inline bool IsSpace(C c)
{
    const unsigned u = Unit(c);
    return u == ' ' || (u >= 0x09 && u <= 0x0D);
}

// The value of a digit or letter (A and a are 10, Z 35); 99 for anything else.
inline unsigned DigitValue(unsigned u)
{
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'z')
        u -= 32;
    if (u >= 'A' && u <= 'Z')
        return u - 55;
    return 99;
}

inline bool HexPrefix(unsigned a, unsigned b) { return a == '0' && (b == 'x' || b == 'X'); }

// Skips the white space and one sign before a number; the first unit after
// them.
template <class C>
const C* SkipSpaceAndSign(const C* p, bool* negative)
{
    while (IsSpace(*p))
        ++p;
    *negative = Unit(*p) == '-';
    if (*negative || Unit(*p) == '+')
        ++p;
    return p;
}

// Settles the base at p: base 0 reads "0x" as 16, a leading "0" as 8 and
// anything else as 10, and a "0x" is skipped where the base is or becomes
// 16. The "0" of a skipped prefix, else null.
template <class C>
const C* TakeBase(const C** p, int* base)
{
    const C* at = *p;
    if ((*base == 0 || *base == 16) && HexPrefix(Unit(at[0]), Unit(at[0]) == '0' ? Unit(at[1]) : 0)) {
        *base = 16;
        *p = at + 2;
        return at;
    }
    if (*base == 0)
        *base = Unit(at[0]) == '0' ? 8 : 10;
    return nullptr;
}

// The integer parser. *end is where the number stops: after the last digit
// read, after the "0" of a "0x" that no hexadecimal digit follows, or the
// text itself when nothing was read.
template <class C>
int64_t ParseSigned(const C* text, int base, const typename std::enable_if<true, C>::type** end)
{
    if (end)
        *end = text;
    if (!text) {
        errno = EINVAL;
        return 0;
    }
    bool negative;
    const C* p = SkipSpaceAndSign(text, &negative);
    if (base != 0 && (base < 2 || base > 16))
        return 0;
    const C* zero = TakeBase(&p, &base);
    const unsigned b = unsigned(base);
    const C* digits = p;
    uint64_t r = 0;
    for (unsigned v; (v = DigitValue(Unit(*p))) < b; ++p)
        r = r * b + v;
    if (p == digits) {
        if (zero && end)
            *end = zero + 1;
        return 0;
    }
    if (end)
        *end = p;
    return int64_t(negative ? uint64_t(0) - r : r);
}

template <class C>
uint64_t ParseUnsigned(const C* text, int base)
{
    if (!text) {
        errno = EINVAL;
        return 0;
    }
    const C* p = text;
    while (IsSpace(*p))
        ++p;
    if (base != 0 && (base < 2 || base > 16))
        return 0;
    if (Unit(*p) == '+')
        ++p;
    TakeBase(&p, &base);
    const unsigned b = unsigned(base);
    uint64_t r = 0;
    for (unsigned v; (v = DigitValue(Unit(*p))) < b; ++p)
        r = r * b + v;
    return r;
}

// ---- floating point parsing ------------------------------------------------------------------

// What may belong to a number's text: from_chars decides what does.
inline bool NumberUnit(unsigned u)
{
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '.' || u == '+' ||
           u == '-' || u == '(' || u == ')' || u == '_';
}

// from_chars leaves an out-of-range value unset; strtod gives infinity for
// an overflow and zero for an underflow. The digits before the point (after
// leading zeros) plus the exponent tell which one it was.
bool Overflows(const char* s, const char* e, bool hex)
{
    long long scale = 0;
    bool significant = false;
    bool point = false;
    const char* p = s;
    for (; p < e; ++p) {
        const unsigned u = Unit(*p);
        if (u == '.') {
            point = true;
            continue;
        }
        const unsigned v = DigitValue(u);
        if (v >= (hex ? 16u : 10u))
            break;
        if (v != 0)
            significant = true;
        if (!point && significant)
            scale += hex ? 4 : 1;
        else if (point && !significant)
            scale -= hex ? 4 : 1;
    }
    if (p < e && (Unit(*p) == (hex ? 'p' : 'e') || Unit(*p) == (hex ? 'P' : 'E'))) {
        ++p;
        bool minus = false;
        if (p < e && (*p == '-' || *p == '+'))
            minus = *p++ == '-';
        long long x = 0;
        for (; p < e && *p >= '0' && *p <= '9'; ++p)
            if (x < 100000000)
                x = x * 10 + (*p - '0');
        scale += minus ? -x : x;
    }
    return scale > 0;
}

// Parses the number at [s, e) (sign already taken) into value; the result is
// the position after it, s when there is none.
template <class F>
const char* ParseUnsignedFloat(const char* s, const char* e, F* value)
{
    std::chars_format format = std::chars_format::general;
    const char* from = s;
    if (e - s >= 2 && HexPrefix(Unit(s[0]), Unit(s[1]))) {
        // strtod reads "0x" floats; a "0x" that no hexadecimal digit follows
        // is the number 0.
        const unsigned next = e - s > 2 ? Unit(s[2]) : 0;
        const unsigned after = e - s > 3 ? Unit(s[3]) : 0;
        if (DigitValue(next) < 16 || (next == '.' && DigitValue(after) < 16)) {
            format = std::chars_format::hex;
            from = s + 2;
        } else {
            *value = 0;
            return s + 1;
        }
    }
    // A second sign ("--1", "-+1") makes no number; from_chars would read
    // the "-1" of "--1".
    if (from < e && (*from == '-' || *from == '+'))
        return s;
    F v = 0;
    const std::from_chars_result r = std::from_chars(from, e, v, format);
    if (r.ec == std::errc::invalid_argument)
        return s;
    if (r.ec == std::errc::result_out_of_range) {
        errno = ERANGE;
        v = Overflows(from, r.ptr, format == std::chars_format::hex) ? std::numeric_limits<F>::infinity() : F(0);
    }
    *value = v;
    return r.ptr;
}

// A wide number's units as bytes for the narrow parser; short numbers stay
// on the stack. A unit beyond ASCII becomes '?', which belongs to no number.
class NarrowUnits {
public:
    NarrowUnits(const GWCHAR* text, size_t n)
        : m_bytes(n <= sizeof m_local ? m_local : static_cast<char*>(GuMemAlloc(n)))
    {
        if (m_bytes)
            for (size_t i = 0; i < n; ++i)
                m_bytes[i] = Unit(text[i]) < 0x80 ? char(text[i]) : '?';
    }
    ~NarrowUnits()
    {
        if (m_bytes != m_local)
            GuMemFree(m_bytes);
    }
    NarrowUnits(const NarrowUnits&) = delete;
    NarrowUnits& operator=(const NarrowUnits&) = delete;
    // Null when the copy could not be had.
    const char* Data() const { return m_bytes; }

private:
    char m_local[128];
    char* m_bytes;
};

// The leading number of a text as strtod reads it in the "C" locale.
template <class C>
double ParseDouble(const C* text)
{
    if (!text)
        return 0;
    bool negative;
    const C* p = SkipSpaceAndSign(text, &negative);
    size_t n = 0;
    while (NumberUnit(Unit(p[n])))
        ++n;
    if (n == 0)
        return 0;
    double v = 0;
    if constexpr (std::is_same<C, char>::value) {
        const char* s = reinterpret_cast<const char*>(p);
        if (ParseUnsignedFloat(s, s + n, &v) == s)
            return 0;
    } else {
        // The units of a number are ASCII, so they are copied unchanged.
        const NarrowUnits bytes(p, n);
        const char* s = bytes.Data();
        if (!s || ParseUnsignedFloat(s, s + n, &v) == s)
            return 0;
    }
    return negative ? -v : v;
}

// ---- writers -----------------------------------------------------------------------------------

template <class C>
C* WriteUnsigned(uint64_t magnitude, bool negative, C* buffer)
{
    if (!buffer) {
        errno = EINVAL;
        return nullptr;
    }
    // The length first, then the digits two at a time from the end, in
    // place: no scratch field and no reversal.
    C* out = buffer;
    if (negative)
        *out++ = C('-');
    C* const end = out + duvuro::detail::DecimalLength(magnitude);
    *end = 0;
    duvuro::detail::DecimalDigitsBefore64(end, magnitude);
    return buffer;
}

template <class C>
C* WriteSigned(int64_t value, C* buffer)
{
    const bool negative = value < 0;
    // The magnitude in unsigned arithmetic keeps the most negative value whole.
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    return WriteUnsigned(magnitude, negative, buffer);
}

// Whether w has no fraction. Every value of at least 2^(digits - 1) is whole
// (its last mantissa bit is worth 1 or more); below, the truncation to an
// integer is exact and gives w back only when w is whole. Exact for every
// value, -0 and the values near the limit included, and without a call of
// floor (which, outside the library's own loop, is a call into the C
// library on targets without a rounding instruction).
template <class F>
inline bool IsWhole(F w)
{
    constexpr F kAllWhole = F(uint64_t(1) << (std::numeric_limits<F>::digits - 1));
    if (!(std::fabs(w) < kAllWhole))
        return true;
    return F(int64_t(w)) == w;
}

template <class F>
int DecimalsOf(F value)
{
    if (!std::isfinite(value))
        return 0;
    int n = 0;
    for (F w = value; !IsWhole(w); w *= F(10))
        ++n;
    return n;
}

// The writers' field: both sizes are 64 units, terminator included.
constexpr size_t kFloatField = 64;
static_assert(GU_DOUBLETOSTR_SIZE == int(kFloatField) && GU_FLOATTOSTR_SIZE == int(kFloatField), "one field");

// Significant digits that always bring a value back, and the parser the
// exponent text must satisfy.
inline int MostDigits(double) { return std::numeric_limits<double>::max_digits10; }
inline int MostDigits(float) { return std::numeric_limits<float>::max_digits10; }
inline bool ReadsBack(const char* text, double value) { return GuStrToDoubleA(text) == value; }
inline bool ReadsBack(const char* text, float value) { return GuStrToFloatA(text) == value; }

// The text into out (kFloatField units). Mended: a fixed text longer than
// the field, cut, read back as another number (1e70 lost eight digits,
// 1e-300 became 0); it becomes the exponent form with the fewest
// significant digits that the library's own parser reads back as the value.
template <class F>
void WriteFloating(F value, char* out)
{
    const int decimals = DecimalsOf(value);
    // A finite value whose text fits the field is the exact decimal
    // expansion rounded to its decimals, as "%.*f" writes it; to_chars gives
    // the same digits without the formatter's walk.
    if (std::isfinite(value)) {
        const std::to_chars_result r =
            std::to_chars(out, out + kFloatField - 1, double(value), std::chars_format::fixed, decimals);
        if (r.ec == std::errc()) {
            *r.ptr = 0;
            return;
        }
    }
    const int length = GuFormatA(out, kFloatField, "%.*f", decimals, double(value));
    if (length < 0) {
        out[0] = 0;
        return;
    }
    if (size_t(length) < kFloatField)
        return;
    // Only finite values of many digits get here; trying them must not
    // leave an errno behind.
    const int saved = errno;
    for (int digits = 1; digits <= MostDigits(value); ++digits) {
        GuFormatA(out, kFloatField, "%.*e", digits - 1, double(value));
        if (ReadsBack(out, value))
            break;
    }
    errno = saved;
}

// The text is ASCII, so the wide forms widen the narrow one unit by unit.
template <class C, class F>
C* WriteFloatingText(F value, C* buffer)
{
    if (!buffer) {
        errno = EINVAL;
        return nullptr;
    }
    if constexpr (std::is_same<C, char>::value) {
        WriteFloating(value, buffer);
    } else {
        char text[kFloatField];
        WriteFloating(value, text);
        size_t i = 0;
        do
            buffer[i] = C(Unit(text[i]));
        while (text[i++]);
    }
    return buffer;
}

template <class T>
T Reversed(T v)
{
    static_assert(std::is_unsigned<T>::value, "bit patterns only");
    T r = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        r = T((r << 8) | (v & 0xFF));
        v = T(v >> 8);
    }
    return r;
}

// A floating-point value reversed through its bit pattern.
template <class F, class Bits>
F ReversedFloat(F v)
{
    static_assert(sizeof(F) == sizeof(Bits), "same size");
    Bits b;
    std::memcpy(&b, &v, sizeof b);
    b = Reversed(b);
    std::memcpy(&v, &b, sizeof v);
    return v;
}
inline float Reversed(float v) { return ReversedFloat<float, uint32_t>(v); }
inline double Reversed(double v) { return ReversedFloat<double, uint64_t>(v); }

template <class T>
void ReverseAll(uint32_t count, const T* src, T* dst)
{
    if (!src || !dst)
        return;
    for (uint32_t i = 0; i < count; ++i)
        dst[i] = Reversed(src[i]);
}

} // namespace

// ---- integer to text --------------------------------------------------------------------------

char* GuIntToStrA(int32_t value, char* buffer) { return WriteSigned(value, buffer); }
GWCHAR* GuIntToStrW(int32_t value, GWCHAR* buffer) { return WriteSigned(value, buffer); }
char* GuInt64ToStrA(int64_t value, char* buffer) { return WriteSigned(value, buffer); }
GWCHAR* GuInt64ToStrW(int64_t value, GWCHAR* buffer) { return WriteSigned(value, buffer); }
char* GuUIntToStrA(uint32_t value, char* buffer) { return WriteUnsigned(value, false, buffer); }
GWCHAR* GuUIntToStrW(uint32_t value, GWCHAR* buffer) { return WriteUnsigned(value, false, buffer); }
char* GuUnint64ToStrA(uint64_t value, char* buffer) { return WriteUnsigned(value, false, buffer); }
GWCHAR* GuUnint64ToStrW(uint64_t value, GWCHAR* buffer) { return WriteUnsigned(value, false, buffer); }

// ---- floating point to text ------------------------------------------------------------------

char* GuDoubleToStrA(double value, char* buffer) { return WriteFloatingText(value, buffer); }
GWCHAR* GuDoubleToStrW(double value, GWCHAR* buffer) { return WriteFloatingText(value, buffer); }
char* GuFloatToStrA(float value, char* buffer) { return WriteFloatingText(value, buffer); }
GWCHAR* GuFloatToStrW(float value, GWCHAR* buffer) { return WriteFloatingText(value, buffer); }

// ---- text to numbers ------------------------------------------------------------------------------

int64_t GuStrToIntBaseW(const GWCHAR* text, int base) { return ParseSigned(text, base, nullptr); }

int32_t GuStrToIntA(const char* text) { return int32_t(uint32_t(uint64_t(ParseSigned(text, 0, nullptr)))); }
int32_t GuStrToIntW(const GWCHAR* text) { return int32_t(uint32_t(uint64_t(ParseSigned(text, 0, nullptr)))); }
int64_t GuStrToInt64A(const char* text) { return ParseSigned(text, 0, nullptr); }
int64_t GuStrToInt64W(const GWCHAR* text) { return ParseSigned(text, 0, nullptr); }
int32_t GuStrToIntExA(const char* text, int base)
{
    return int32_t(uint32_t(uint64_t(ParseSigned(text, base, nullptr))));
}
int32_t GuStrToIntExW(const GWCHAR* text, int base)
{
    return int32_t(uint32_t(uint64_t(ParseSigned(text, base, nullptr))));
}
uint64_t GuStrToUnint64A(const char* text) { return ParseUnsigned(text, 0); }
uint64_t GuStrToUnint64W(const GWCHAR* text) { return ParseUnsigned(text, 0); }

double GuStrToDoubleA(const char* text) { return ParseDouble(text); }
double GuStrToDoubleW(const GWCHAR* text) { return ParseDouble(text); }
float GuStrToFloatA(const char* text) { return float(ParseDouble(text)); }
float GuStrToFloatW(const GWCHAR* text) { return float(ParseDouble(text)); }

namespace duvuro {
namespace detail {

int64_t StrToIntBase(const GWCHAR* text, int base, const GWCHAR** end) { return ParseSigned(text, base, end); }
uint64_t StrToUnsigned(const GWCHAR* text, int base) { return ParseUnsigned(text, base); }
double StrToDouble(const GWCHAR* text) { return ParseDouble(text); }
int ExactDecimals(double value) { return DecimalsOf(value); }
int ExactDecimals(float value) { return DecimalsOf(value); }

size_t FixedText(double value, int decimals, char* out, size_t room)
{
    if (!std::isfinite(value) || decimals < 0 || decimals > kFixedTextMaxDecimals || room == 0)
        return 0;
    const std::to_chars_result r = std::to_chars(out, out + room - 1, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return 0;
    *r.ptr = 0;
    return size_t(r.ptr - out);
}

bool ShapeToFloat(const GWCHAR* text, size_t n, float* value)
{
    if (!text || n == 0)
        return false;
    const NarrowUnits bytes(text, n);
    const char* s = bytes.Data();
    if (!s)
        return false;
    const char* const end = s + n;
    bool negative = false;
    if (*s == '-') {
        negative = true;
        ++s;
    }
    float v = 0;
    // Read as a float directly, as "%f" into a float does: no double rounding.
    const bool read = s < end && ParseUnsignedFloat(s, end, &v) != s;
    if (read)
        *value = negative ? -v : v;
    return read;
}

} // namespace detail
} // namespace duvuro

// ---- byte order ------------------------------------------------------------------------------------

uint16_t GuMapShort(uint16_t* value) { return value ? (*value = Reversed(*value)) : 0; }
uint32_t GuMapLong(uint32_t* value) { return value ? (*value = Reversed(*value)) : 0; }
uint64_t GuMapInt64(uint64_t* value) { return value ? (*value = Reversed(*value)) : 0; }
float GuMapFloat(float* value) { return value ? (*value = Reversed(*value)) : 0.0f; }
double GuMapDouble(double* value) { return value ? (*value = Reversed(*value)) : 0.0; }

void GuMapShorts(uint32_t count, const uint16_t* src, uint16_t* dst) { ReverseAll(count, src, dst); }
void GuMapLongs(uint32_t count, const uint32_t* src, uint32_t* dst) { ReverseAll(count, src, dst); }
void GuMapInt64s(uint32_t count, const uint64_t* src, uint64_t* dst) { ReverseAll(count, src, dst); }
void GuMapFloats(uint32_t count, const float* src, float* dst) { ReverseAll(count, src, dst); }
void GuMapDoubles(uint32_t count, const double* src, double* dst) { ReverseAll(count, src, dst); }

// ---- bounded formatting ------------------------------------------------------------------------------

namespace {

inline int VFormat(char* out, size_t room, const char* format, va_list args)
{
    return GuVFormatA(out, room, format, args);
}
inline int VFormat(GWCHAR* out, size_t room, const GWCHAR* format, va_list args)
{
    return GuVFormatW(out, room, format, args);
}

// Mended: a count of 0 or less measures instead of writing without a bound,
// which trusted the caller's buffer blindly. -1 when the text and its
// terminator do not fit the count.
template <class C>
int BoundedFormat(C* buffer, int32_t count, const C* format, va_list args)
{
    if (count <= 0)
        return VFormat(static_cast<C*>(nullptr), 0, format, args);
    const int r = VFormat(buffer, size_t(count), format, args);
    return r >= count ? -1 : r;
}

} // namespace

int GuSnprintfA(char* buffer, int32_t count, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int r = BoundedFormat(buffer, count, format, args);
    va_end(args);
    return r;
}

int GuSnprintfW(GWCHAR* buffer, int32_t count, const GWCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    const int r = BoundedFormat(buffer, count, format, args);
    va_end(args);
    return r;
}
