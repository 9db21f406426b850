// The printf-style formatting engine (one template over the format's
// character type) and the length estimate that sizes string buffers.
#include "duvuro/guformat.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "duvuro/detail/gudigits.h"
#include "duvuro/detail/guformatspec.h"
#include "duvuro/detail/guunits.h"
#include "duvuro/guconv.h"
#include "duvuro/guwstr.h"

namespace {

using duvuro::detail::FormatSpec;
using duvuro::detail::ParseSpec;
using duvuro::detail::ReadFormatStars;
using Size = duvuro::detail::FormatSize;
// The conversion being written, with its stars applied.
using Field = FormatSpec;

constexpr unsigned kLeft = duvuro::detail::kFormatLeft;
constexpr unsigned kPlus = duvuro::detail::kFormatPlus;
constexpr unsigned kSpace = duvuro::detail::kFormatSpace;
constexpr unsigned kAlt = duvuro::detail::kFormatAlt;
constexpr unsigned kZero = duvuro::detail::kFormatZero;

// ---- output ------------------------------------------------------------------

// Copies n bytes. Most pieces are a few bytes, for which a call to memcpy
// costs more than they do: up to 32 bytes, two overlapping moves of the
// widest size that fits (the first and the last bytes), none past the end.
inline void CopySmall(void* to, const void* from, size_t n)
{
    unsigned char* t = static_cast<unsigned char*>(to);
    const unsigned char* f = static_cast<const unsigned char*>(from);
    auto pair = [&](auto word) {
        decltype(word) head, tail;
        std::memcpy(&head, f, sizeof head);
        std::memcpy(&tail, f + n - sizeof tail, sizeof tail);
        std::memcpy(t, &head, sizeof head);
        std::memcpy(t + n - sizeof tail, &tail, sizeof tail);
    };
    if (n > 32) {
        std::memcpy(t, f, n);
    } else if (n >= 16) {
        struct Sixteen {
            uint64_t a, b;
        };
        pair(Sixteen());
    } else if (n >= 8) {
        pair(uint64_t());
    } else if (n >= 4) {
        pair(uint32_t());
    } else if (n >= 2) {
        pair(uint16_t());
    } else if (n == 1) {
        *t = *f;
    }
}

// Bounded output that keeps counting past its room, so the caller learns the
// full length. One unit of the room is always kept for the terminator. The
// room is held as a count, never as an end pointer, so a caller that vouches
// for its buffer may pass SIZE_MAX for "unbounded".
template <class C>
class Sink {
public:
    Sink(C* out, size_t room) : cur_(out), left_(out && room ? room - 1 : 0), terminate_(out && room) {}

    void Put(C c)
    {
        if (left_) {
            *cur_++ = c;
            --left_;
        }
        ++total_;
    }
    void Write(const C* s, size_t n)
    {
        const size_t k = Fit(n);
        CopySmall(cur_, s, k * sizeof(C));
        cur_ += k;
    }
    // ASCII produced by the number writers, widened for a UTF-16 format.
    void WriteAscii(const char* s, size_t n)
    {
        if constexpr (sizeof(C) == 1) {
            Write(s, n);
        } else {
            const size_t k = Fit(n);
            for (size_t i = 0; i < k; ++i)
                cur_[i] = C(static_cast<unsigned char>(s[i]));
            cur_ += k;
        }
    }
    void Fill(C c, size_t n)
    {
        const size_t k = Fit(n);
        for (size_t i = 0; i < k; ++i)
            cur_[i] = c;
        cur_ += k;
    }
    void Terminate()
    {
        if (terminate_)
            *cur_ = 0;
    }
    size_t Total() const { return total_; }

private:
    // Counts n units and answers how many of them still fit.
    size_t Fit(size_t n)
    {
        total_ += n;
        const size_t k = n < left_ ? n : left_;
        left_ -= k;
        return k;
    }

    C* cur_;
    size_t left_;
    size_t total_ = 0;
    bool terminate_;
};

// Writes body (of length n) into the field width, padded on the side the
// '-' flag leaves free. Numbers place their own zeros; a text or character
// is padded on the left with zeros under the '0' flag, as the Windows
// runtime does.
template <class C, class Body>
inline void Padded(Sink<C>& sink, const Field& field, size_t n, Body&& body, bool zeroFill = false)
{
    const size_t pad = field.width > n ? field.width - n : 0;
    if (pad && !(field.flags & kLeft))
        sink.Fill(zeroFill && (field.flags & kZero) ? C('0') : C(' '), pad);
    body();
    if (pad && (field.flags & kLeft))
        sink.Fill(C(' '), pad);
}

// ---- arguments -----------------------------------------------------------------
// Every read uses the promoted type of its size prefix: integers and
// doubles travel in different register classes, so a wrong type reads the
// wrong argument, not just the wrong width.

long long ReadSigned(va_list* ap, Size size)
{
    switch (size) {
    case Size::hh:
        return static_cast<signed char>(va_arg(*ap, int));
    case Size::h:
        return static_cast<short>(va_arg(*ap, int));
    case Size::l:
        return va_arg(*ap, long);
    case Size::ll:
    case Size::L:
        return va_arg(*ap, long long);
    case Size::I64:
        return va_arg(*ap, int64_t);
    case Size::I32:
        return va_arg(*ap, int32_t);
    case Size::I:
    case Size::t:
        return va_arg(*ap, ptrdiff_t);
    case Size::z:
        return va_arg(*ap, std::make_signed_t<size_t>);
    case Size::j:
        return va_arg(*ap, intmax_t);
    default:
        return va_arg(*ap, int);
    }
}

unsigned long long ReadUnsigned(va_list* ap, Size size)
{
    switch (size) {
    case Size::hh:
        return static_cast<unsigned char>(va_arg(*ap, int));
    case Size::h:
        return static_cast<unsigned short>(va_arg(*ap, int));
    case Size::l:
        return va_arg(*ap, unsigned long);
    case Size::ll:
    case Size::L:
        return va_arg(*ap, unsigned long long);
    case Size::I64:
        return va_arg(*ap, uint64_t);
    case Size::I32:
        return va_arg(*ap, uint32_t);
    case Size::I:
    case Size::z:
        return va_arg(*ap, size_t);
    case Size::t:
        return va_arg(*ap, std::make_unsigned_t<ptrdiff_t>);
    case Size::j:
        return va_arg(*ap, uintmax_t);
    default:
        return va_arg(*ap, unsigned);
    }
}

// L reads a long double, as a caller on a platform with a wider long double
// passes one; it is printed at double precision (the Windows runtime's long
// double), so a value beyond the double range prints as infinity.
double ReadFloat(va_list* ap, Size size)
{
    if (size == Size::L)
        return static_cast<double>(va_arg(*ap, long double));
    return va_arg(*ap, double);
}

// Whether a c/s conversion takes a UTF-16 argument: h is always narrow, l and
// w always wide; otherwise s/c follow the format and S/C take the other width.
template <class C>
bool TakesWideText(Size size, bool upper)
{
    if (size == Size::h)
        return false;
    if (size == Size::l || size == Size::w)
        return true;
    return (sizeof(C) == sizeof(GWCHAR)) != upper;
}

// ---- integers --------------------------------------------------------------------

// Writes the digits of v, in the output's own character type, ending at
// end; returns their start.
template <class C>
C* Digits(C* end, unsigned long long v, unsigned radix, bool upper)
{
    if (radix == 10)
        return duvuro::detail::DecimalDigitsBefore64(end, v);
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    const unsigned shift = radix == 16 ? 4 : 3;
    do {
        *--end = C(set[v & (radix - 1)]);
        v >>= shift;
    } while (v);
    return end;
}

template <class C>
void EmitInteger(Sink<C>& sink, const Field& field, char conv, unsigned long long magnitude, bool negative)
{
    C buf[24];
    C* const end = buf + 24;
    const unsigned radix = conv == 'o' ? 8 : (conv == 'x' || conv == 'X' || conv == 'p') ? 16 : 10;
    // A zero precision with a zero value prints no digits at all.
    C* d = (magnitude == 0 && field.precision == 0) ? end : Digits(end, magnitude, radix, conv != 'x');
    const size_t nd = size_t(end - d);

    C prefix[2];
    size_t np = 0;
    if (conv == 'd' || conv == 'i') {
        if (negative)
            prefix[np++] = '-';
        else if (field.flags & kPlus)
            prefix[np++] = '+';
        else if (field.flags & kSpace)
            prefix[np++] = ' ';
    } else if ((field.flags & kAlt) && (conv == 'p' || conv == 'x' || conv == 'X') && magnitude != 0) {
        // As the Windows runtime: no prefix for a zero, a null pointer too.
        prefix[np++] = '0';
        prefix[np++] = C(conv == 'x' ? 'x' : 'X');
    }

    size_t zeros = field.precision > 0 && size_t(field.precision) > nd ? size_t(field.precision) - nd : 0;
    if ((field.flags & kAlt) && conv == 'o' && zeros == 0 && (nd == 0 || *d != C('0')))
        zeros = 1;
    size_t n = np + zeros + nd;
    // The '0' flag gives way to a precision and to '-'.
    if (field.precision < 0 && (field.flags & kZero) && !(field.flags & kLeft) && field.width > n) {
        zeros += field.width - n;
        n = field.width;
    }
    Padded(sink, field, n, [&] {
        for (size_t i = 0; i < np; ++i)
            sink.Put(prefix[i]);
        sink.Fill(C('0'), zeros);
        sink.Write(d, nd);
    });
}

// ---- floating point ----------------------------------------------------------------
// Digits come from std::to_chars, which is exact and knows no locale. Beyond
// the digits a double can hold (1074 decimals, 767 significant digits, 13
// hex digits) every further digit is zero, so precisions are capped there
// and the rest is written as zeros, keeping the buffer bounded.

constexpr int kFixedCap = 1100;
constexpr int kSignificantCap = 800;
constexpr int kHexCap = 13;
constexpr size_t kFloatBuf = 1536; // 309 integer digits, a point, kFixedCap decimals, slack

struct FloatText {
    char sign = 0;           // '-', '+', ' ' or none
    const char* prefix = ""; // "0x" / "0X" for a and A
    size_t prefixLen = 0;
    size_t len = 0;    // text in the buffer
    size_t zeroAt = 0; // where the zeros beyond the cap go
    size_t zeros = 0;
    bool finite = false;
};

size_t ToChars(char* buf, double v, std::chars_format fmt, int precision)
{
    // Two bytes stay free for a point inserted afterwards.
    const std::to_chars_result r = std::to_chars(buf, buf + kFloatBuf - 2, v, fmt, precision);
    return r.ec == std::errc() ? size_t(r.ptr - buf) : 0;
}

size_t Find(const char* buf, size_t len, char c)
{
    const void* p = std::memchr(buf, c, len);
    return p ? size_t(static_cast<const char*>(p) - buf) : len;
}

// '#' asks for a point also when no digit follows it.
void InsertPoint(char* buf, FloatText& ft, size_t at)
{
    std::memmove(buf + at + 1, buf + at, ft.len - at);
    buf[at] = '.';
    ++ft.len;
    if (ft.zeroAt >= at)
        ++ft.zeroAt;
}

int ExponentOf(const char* buf, size_t len)
{
    size_t i = Find(buf, len, 'e') + 1;
    const bool neg = i < len && buf[i] == '-';
    int x = 0;
    for (++i; i < len; ++i)
        x = x * 10 + (buf[i] - '0');
    return neg ? -x : x;
}

void FormatFloat(char* buf, double v, char conv, unsigned flags, int precision, FloatText& ft)
{
    const char lower = char(conv | 0x20);
    const bool upper = conv != lower;
    const bool alt = (flags & kAlt) != 0;
    const bool nan = std::isnan(v);
    // A not-a-number prints without the sign its bits may carry (0/0 has one
    // on x86): the sign of a NaN means nothing to a reader.
    const bool negative = !nan && std::signbit(v);
    ft.sign = negative ? '-' : (flags & kPlus) ? '+' : (flags & kSpace) ? ' ' : 0;
    if (nan || std::isinf(v)) {
        std::memcpy(buf, nan ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf"), 3);
        ft.len = ft.zeroAt = 3;
        return;
    }
    ft.finite = true;
    v = std::fabs(v);
    switch (lower) {
    case 'f': {
        const int p = precision < 0 ? 6 : precision;
        const int pc = p < kFixedCap ? p : kFixedCap;
        ft.len = ft.zeroAt = ToChars(buf, v, std::chars_format::fixed, pc);
        ft.zeros = size_t(p - pc);
        if (alt && p == 0)
            InsertPoint(buf, ft, ft.len);
        break;
    }
    case 'e': {
        const int p = precision < 0 ? 6 : precision;
        const int pc = p < kSignificantCap ? p : kSignificantCap;
        ft.len = ToChars(buf, v, std::chars_format::scientific, pc);
        ft.zeroAt = Find(buf, ft.len, 'e');
        ft.zeros = size_t(p - pc);
        if (alt && p == 0)
            InsertPoint(buf, ft, 1);
        break;
    }
    case 'g': {
        const int p = precision < 0 ? 6 : precision == 0 ? 1 : precision;
        if (!alt) {
            // Trailing zeros are dropped, so the cap changes nothing.
            ft.len = ft.zeroAt = ToChars(buf, v, std::chars_format::general, p < kSignificantCap ? p : kSignificantCap);
            break;
        }
        // '#' keeps the trailing zeros: choose the style as %g does, from
        // the exponent of the rounded scientific form, and keep every digit.
        const int ps = p - 1 < kSignificantCap ? p - 1 : kSignificantCap;
        ft.len = ToChars(buf, v, std::chars_format::scientific, ps);
        const int x = ExponentOf(buf, ft.len);
        if (x >= -4 && x < p) {
            const int decimals = p - 1 - x;
            const int dc = decimals < kFixedCap ? decimals : kFixedCap;
            ft.len = ft.zeroAt = ToChars(buf, v, std::chars_format::fixed, dc);
            ft.zeros = size_t(decimals - dc);
            if (decimals == 0)
                InsertPoint(buf, ft, ft.len);
        } else {
            ft.zeroAt = Find(buf, ft.len, 'e');
            ft.zeros = size_t(p - 1 - ps);
            if (p == 1)
                InsertPoint(buf, ft, 1);
        }
        break;
    }
    default: { // 'a'
        // The Windows runtime's form: 13 hex digits unless a precision says
        // otherwise, and subnormals as 0x0.xxxp-1022.
        const int p = precision < 0 ? kHexCap : precision;
        const int pc = p < kHexCap ? p : kHexCap;
        ft.len = ToChars(buf, v, std::chars_format::hex, pc);
        ft.zeroAt = Find(buf, ft.len, 'p');
        ft.zeros = size_t(p - pc);
        ft.prefix = upper ? "0X" : "0x";
        ft.prefixLen = 2;
        if (alt && p == 0)
            InsertPoint(buf, ft, 1);
        break;
    }
    }
    if (upper) {
        for (size_t i = 0; i < ft.len; ++i)
            if (buf[i] >= 'a' && buf[i] <= 'z')
                buf[i] = char(buf[i] - 32);
    }
}

template <class C>
void EmitFloat(Sink<C>& sink, const Field& field, char conv, double v)
{
    char buf[kFloatBuf];
    FloatText ft;
    FormatFloat(buf, v, conv, field.flags, field.precision, ft);
    size_t n = (ft.sign ? 1 : 0) + ft.prefixLen + ft.len + ft.zeros;
    size_t lead = 0;
    // Infinity and NaN are padded with spaces even under the '0' flag.
    if (ft.finite && (field.flags & kZero) && !(field.flags & kLeft) && field.width > n) {
        lead = field.width - n;
        n = field.width;
    }
    Padded(sink, field, n, [&] {
        if (ft.sign)
            sink.Put(C(ft.sign));
        sink.WriteAscii(ft.prefix, ft.prefixLen);
        sink.Fill(C('0'), lead);
        sink.WriteAscii(buf, ft.zeroAt);
        sink.Fill(C('0'), ft.zeros);
        sink.WriteAscii(buf + ft.zeroAt, ft.len - ft.zeroAt);
    });
}

// ---- texts ---------------------------------------------------------------------------

inline size_t TextLen(const char* s) { return std::strlen(s); }
inline size_t TextLen(const GWCHAR* s) { return duvuro::detail::MeasureUnits(s); }

inline size_t TextNLen(const char* s, size_t max)
{
    size_t n = 0;
    while (n < max && s[n])
        ++n;
    return n;
}
inline size_t TextNLen(const GWCHAR* s, size_t max) { return GuWcsNLen(s, max); }

// The converters between a text argument and the format's width.
struct NarrowToWide {
    typedef char From;
    typedef GWCHAR To;
    static constexpr size_t kMaxOut = 1; // target units per source byte
    static int Run(const char** s, const char* e, GWCHAR** t, GWCHAR* te)
    {
        return GuConvertAnsiToUTF16(s, e, t, te, GuLenientConversion);
    }
};
struct WideToNarrow {
    typedef GWCHAR From;
    typedef char To;
    static constexpr size_t kMaxOut = 3; // bytes per source unit (a pair makes 4 of 2)
    static int Run(const GWCHAR** s, const GWCHAR* e, char** t, char* te)
    {
        return GuConvertUTF16ToAnsi(s, e, t, te, GuLenientConversion);
    }
};

// Converts a text into at most outLimit target units, reading at most
// readLimit source units: like a text of the format's own width, a text
// bounded by a precision (the "%.*hs" of a counted buffer) need not be
// terminated. The work goes a chunk at a time through a small buffer, each
// piece handed to emit; no character is split at the limit. A chunk that
// meets the terminator converts it too, so a sequence cut by the terminator
// is decoded byte by byte, as strings decode it; the read limit ends the
// text the same way (a copy of the last chunk gets a terminator), so the
// precision counts whole bytes: "%.4hs" of "caf\xE9" is "caf\u00E9", not
// "caf" with a sequence taken for cut.
template <class Conv, class Emit>
size_t ConvertText(const typename Conv::From* s, size_t readLimit, size_t outLimit, Emit&& emit)
{
    typedef typename Conv::To To;
    constexpr size_t kChunk = 64;
    constexpr size_t kRoom = (kChunk + 1) * Conv::kMaxOut;
    To buf[kRoom];
    size_t produced = 0;
    size_t readLeft = readLimit;
    while (produced < outLimit && readLeft) {
        const size_t remaining = outLimit - produced;
        const size_t want = readLeft < kChunk ? readLeft : kChunk;
        const size_t take = TextNLen(s, want);
        const bool last = take < want;
        const bool atLimit = !last && take == readLeft;
        typename Conv::From tail[kChunk + 1];
        const typename Conv::From* base = s;
        if (atLimit) {
            std::memcpy(tail, s, take * sizeof(tail[0]));
            tail[take] = 0;
            base = tail;
        }
        const bool ends = last || atLimit;
        const typename Conv::From* src = base;
        const typename Conv::From* srcEnd = base + take + (ends ? 1 : 0);
        const size_t room = remaining < kRoom ? remaining : kRoom;
        To* t = buf;
        const int r = Conv::Run(&src, srcEnd, &t, buf + room);
        const size_t written = size_t(t - buf);
        if (ends && src == srcEnd) {
            // The terminator's own unit is the last one written.
            if (written > 1)
                emit(buf, written - 1);
            return produced + (written ? written - 1 : 0);
        }
        if (written)
            emit(buf, written);
        produced += written;
        // Nothing read: a character that does not fit the limit, or one that
        // cannot be converted.
        const size_t consumed = size_t(src - base);
        if (consumed == 0)
            break;
        readLeft -= consumed;
        s += consumed;
        if (r == GuSourceIllegal || (r == GuTargetExhausted && room == remaining))
            break;
    }
    return produced;
}

template <class C, class T>
void EmitText(Sink<C>& sink, const Field& field, const T* s)
{
    if (!s) {
        // The Windows runtime's text for a null pointer; the precision cuts it.
        size_t n = field.precision >= 0 && field.precision < 6 ? size_t(field.precision) : 6;
        Padded(
            sink, field, n,
            [&] {
                for (size_t i = 0; i < n; ++i)
                    sink.Put(C("(null)"[i]));
            },
            true);
        return;
    }
    if constexpr (std::is_same<C, T>::value) {
        const size_t n = field.precision < 0 ? TextLen(s) : TextNLen(s, size_t(field.precision));
        Padded(
            sink, field, n, [&] { sink.Write(s, n); }, true);
    } else {
        typedef std::conditional_t<std::is_same<T, char>::value, NarrowToWide, WideToNarrow> Conv;
        const size_t limit = field.precision < 0 ? SIZE_MAX : size_t(field.precision);
        auto write = [&](const C* p, size_t n) { sink.Write(p, n); };
        if (field.width == 0) {
            ConvertText<Conv>(s, limit, limit, write);
            return;
        }
        if (field.flags & kLeft) {
            const size_t n = ConvertText<Conv>(s, limit, limit, write);
            if (field.width > n)
                sink.Fill(C(' '), field.width - n);
            return;
        }
        // Right-justified: count first, but no further than the width.
        const size_t counted =
            ConvertText<Conv>(s, limit, limit < field.width ? limit : field.width, [](const C*, size_t) {});
        if (field.width > counted)
            sink.Fill(field.flags & kZero ? C('0') : C(' '), field.width - counted);
        ConvertText<Conv>(s, limit, limit, write);
    }
}

// A character argument: the int it was promoted to, taken as a unit of its
// own width and converted to the format's width when they differ.
template <class C>
void EmitChar(Sink<C>& sink, const Field& field, bool wideArg, int v)
{
    C units[8];
    size_t n = 0;
    if (wideArg == (sizeof(C) == sizeof(GWCHAR))) {
        units[0] = C(v);
        n = 1;
    } else if constexpr (sizeof(C) == sizeof(GWCHAR)) {
        // With its terminator, a lone lead byte is decoded as itself.
        const char src[2] = {char(v), 0};
        const char* s = src;
        C* t = units;
        NarrowToWide::Run(&s, src + 2, &t, units + 8);
        n = t > units ? size_t(t - units) - 1 : 0;
    } else {
        // With its terminator, a lone surrogate takes its three-byte form.
        const GWCHAR src[2] = {GWCHAR(v), 0};
        const GWCHAR* s = src;
        C* t = units;
        WideToNarrow::Run(&s, src + 2, &t, units + 8);
        n = t > units ? size_t(t - units) - 1 : 0;
    }
    Padded(
        sink, field, n,
        [&] {
            for (size_t i = 0; i < n; ++i)
                sink.Put(units[i]);
        },
        true);
}

// ---- the engine ---------------------------------------------------------------------------

// Where the text before the next conversion ends: the next percent sign or
// the terminator.
template <class C>
inline const C* LiteralEnd(const C* f)
{
    return duvuro::detail::FindOrEnd(f, C('%'));
}

template <class C>
int Format(C* out, size_t room, const C* f, va_list* ap)
{
    Sink<C> sink(out, room);
    if (!f || (!out && room)) {
        sink.Terminate();
        return -1;
    }
    for (;;) {
        const C* lit = f;
        f = LiteralEnd(f);
        if (f != lit)
            sink.Write(lit, size_t(f - lit));
        if (!*f)
            break;
        ++f;
        // The two most common conversions as they mostly stand, with
        // nothing between the percent sign and them: what the general road
        // below does for them, without the parse.
        if (*f == C('s')) {
            ++f;
            if (const C* text = va_arg(*ap, const C*))
                sink.Write(text, TextLen(text));
            else
                sink.WriteAscii("(null)", 6);
            continue;
        }
        if (*f == C('d')) {
            ++f;
            const int v = va_arg(*ap, int);
            C digits[12];
            C* const end = digits + 12;
            C* d = duvuro::detail::DecimalDigitsBefore(end, v < 0 ? 0u - unsigned(v) : unsigned(v));
            if (v < 0)
                *--d = C('-');
            sink.Write(d, size_t(end - d));
            continue;
        }
        Field field = ParseSpec(f);
        ReadFormatStars(field, ap);
        const unsigned conv = field.conversion;
        switch (conv) {
        case 'd':
        case 'i': {
            const long long v = ReadSigned(ap, field.size);
            const unsigned long long m =
                v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
            EmitInteger(sink, field, 'd', m, v < 0);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            EmitInteger(sink, field, char(conv), ReadUnsigned(ap, field.size), false);
            break;
        case 'p': {
            // Every digit of the address, upper case, with 0X only under '#'
            // and not for a null pointer.
            const uintptr_t v = reinterpret_cast<uintptr_t>(va_arg(*ap, void*));
            field.precision = int(2 * sizeof(void*));
            EmitInteger(sink, field, 'p', v, false);
            break;
        }
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            EmitFloat(sink, field, char(conv), ReadFloat(ap, field.size));
            break;
        case 'c':
        case 'C':
            EmitChar(sink, field, TakesWideText<C>(field.size, conv == 'C'), va_arg(*ap, int));
            break;
        case '%':
            // A percent sign after flags or a width is still one percent sign.
            sink.Put(C('%'));
            break;
        case 's':
        case 'S':
            if (TakesWideText<C>(field.size, conv == 'S'))
                EmitText(sink, field, va_arg(*ap, const GWCHAR*));
            else
                EmitText(sink, field, va_arg(*ap, const char*));
            break;
        default:
            // %n (a write through an argument), an unknown conversion or a
            // conversion cut by the end of the format.
            sink.Terminate();
            return -1;
        }
    }
    sink.Terminate();
    return sink.Total() > size_t(INT_MAX) ? -1 : int(sink.Total());
}

// ---- the estimate --------------------------------------------------------------------------
// The walk that strings size their buffers by, with the traditional counts:
// what a conversion usually writes (32 for an integer, 128 or precision +
// 312 for a floating-point number, a text's own length), not all it can
// write. A string whose text comes out longer formats it again into a block
// that holds it, so a count may be short, but never a read: the walk parses
// each conversion with the formatter's own parser (ParseSpec) and reads
// every argument with the formatter's type for its conversion and size
// prefix.

template <class C>
int Estimate(const C* f, va_list* ap)
{
    if (!f)
        return 0;
    unsigned long long total = 0;
    while (*f) {
        if (*f != C('%')) {
            const C* lit = f;
            f = LiteralEnd(f);
            total += (unsigned long long)(f - lit);
            continue;
        }
        ++f;
        FormatSpec spec = ParseSpec(f);
        if (spec.bare && spec.conversion == '%') {
            ++total;
            continue;
        }
        total += 2ull * spec.altMarks;
        ReadFormatStars(spec, ap);
        const unsigned long long width = spec.width;
        const long long precision = spec.precision;
        const unsigned long long prec = precision < 0 ? 0 : (unsigned long long)precision;
        const Size size = spec.size;
        const unsigned conv = spec.conversion;
        if (!conv)
            break;
        auto atLeast = [](unsigned long long a, unsigned long long b) { return a > b ? a : b; };
        unsigned long long item;
        bool stop = false;
        switch (conv) {
        case 'c':
        case 'C':
            (void)va_arg(*ap, int);
            item = atLeast(2, width);
            break;
        case 's':
        case 'S': {
            // Measured no further than the precision: a text bounded by one
            // need not be terminated.
            unsigned long long n;
            if (TakesWideText<C>(size, conv == 'S')) {
                const GWCHAR* s = va_arg(*ap, const GWCHAR*);
                n = !s ? 6 : precision < 0 ? GuWcsLen(s) : GuWcsNLen(s, size_t(prec));
            } else {
                const char* s = va_arg(*ap, const char*);
                n = !s ? 6 : precision < 0 ? std::strlen(s) : TextNLen(s, size_t(prec));
            }
            n = atLeast(n, 1);
            if (precision >= 0 && n >= prec)
                n = prec;
            item = atLeast(n, width);
            break;
        }
        case 'd':
        case 'i':
            (void)ReadSigned(ap, size);
            item = atLeast(width + prec, 32);
            break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            (void)ReadUnsigned(ap, size);
            item = atLeast(width + prec, 32);
            break;
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            (void)ReadFloat(ap, size);
            item = atLeast(width + prec, 128);
            break;
        case 'f':
            (void)ReadFloat(ap, size);
            item = atLeast(prec + 312, 128);
            break;
        case 'F':
        case 'a':
        case 'A':
            // Conversions of the formatter without a count of their own.
            // F is one of them, not the size prefix of an older runtime: the
            // formatter reads a double for it, and so does the walk.
            (void)ReadFloat(ap, size);
            item = 16;
            break;
        case 'p':
            (void)va_arg(*ap, void*);
            item = atLeast(width + prec, 32);
            break;
        case 'n':
            (void)va_arg(*ap, void*);
            item = 0;
            break;
        default:
            item = 16;
            // The formatter refuses the format here, and the argument slots
            // after an unknown conversion cannot be told apart: reading on
            // could take a number for a text pointer. A percent sign after
            // flags or a width reads nothing.
            stop = conv != '%';
            break;
        }
        total += item;
        if (stop)
            break;
    }
    return total > (unsigned long long)INT_MAX ? INT_MAX : int(total);
}

// ---- formats that read alike ------------------------------------------------------------------

// The next conversion of f that reads an argument; false at the end of the
// format.
template <class C>
bool NextReading(const C*& f, FormatSpec& spec)
{
    for (;;) {
        while (*f && *f != C('%'))
            ++f;
        if (!*f)
            return false;
        ++f;
        spec = ParseSpec(f);
        if (spec.conversion != '%' || spec.starWidth || spec.starPrecision)
            return true;
    }
}

template <class C>
bool ReadAlike(const C* a, const C* b)
{
    if (!a || !b)
        return a == b;
    FormatSpec x, y;
    for (;;) {
        const bool more = NextReading(a, x);
        if (more != NextReading(b, y))
            return false;
        if (!more)
            return true;
        if (x.starWidth != y.starWidth || x.starPrecision != y.starPrecision || x.size != y.size ||
            x.conversion != y.conversion)
            return false;
    }
}

} // namespace

int GuVFormatW(GWCHAR* out, size_t room, const GWCHAR* format, va_list args)
{
    va_list ap;
    va_copy(ap, args);
    const int r = Format(out, room, format, &ap);
    va_end(ap);
    return r;
}

int GuFormatW(GWCHAR* out, size_t room, const GWCHAR* format, ...)
{
    va_list ap;
    va_start(ap, format);
    const int r = Format(out, room, format, &ap);
    va_end(ap);
    return r;
}

int GuVFormatA(char* out, size_t room, const char* format, va_list args)
{
    va_list ap;
    va_copy(ap, args);
    const int r = Format(out, room, format, &ap);
    va_end(ap);
    return r;
}

int GuFormatA(char* out, size_t room, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    const int r = Format(out, room, format, &ap);
    va_end(ap);
    return r;
}

int GuFormatEstimateW(const GWCHAR* format, va_list args)
{
    va_list ap;
    va_copy(ap, args);
    const int r = Estimate(format, &ap);
    va_end(ap);
    return r;
}

int GuFormatEstimateA(const char* format, va_list args)
{
    va_list ap;
    va_copy(ap, args);
    const int r = Estimate(format, &ap);
    va_end(ap);
    return r;
}

namespace duvuro {
namespace detail {

bool FormatsReadAlike(const GWCHAR* a, const GWCHAR* b) { return ReadAlike(a, b); }

bool FormatsReadAlike(const char* a, const char* b) { return ReadAlike(a, b); }

} // namespace detail
} // namespace duvuro
