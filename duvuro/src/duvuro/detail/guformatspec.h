// The grammar of one conversion of the library's formats, parsed in one
// place for the three walks that must agree on it: the formatter, the length
// estimate and the read-alike check of translated formats (guformat.cpp).
// Were one of them to end a conversion elsewhere, or to see a star the others
// do not, it would take a number's argument slot for a text pointer.
// Internal: not installed.
#ifndef DUVURO_DETAIL_GUFORMATSPEC_H
#define DUVURO_DETAIL_GUFORMATSPEC_H

#include <climits>
#include <cstdarg>
#include <cstddef>
#include <type_traits>

#include "duvuro/gutypes.h"

// The parse stays inside the formatter's loop, as it was before the walks
// shared it: called once per conversion, it cost a short format such as
// "%d" some 5% more instructions (bench_format).
#if defined(__GNUC__)
#define DUVURO_SPEC_INLINE inline __attribute__((always_inline))
#else
#define DUVURO_SPEC_INLINE inline
#endif

namespace duvuro {
namespace detail {

// The flags of a conversion.
enum : unsigned {
    kFormatLeft = 1,  // '-'
    kFormatPlus = 2,  // '+'
    kFormatSpace = 4, // ' '
    kFormatAlt = 8,   // '#'
    kFormatZero = 16, // '0'
};

// The size prefixes; N (the near pointer of older runtimes) is read and
// gives None, so "%Nd" is "%d".
enum class FormatSize : unsigned char { None, hh, h, l, ll, L, I32, I64, I, z, j, t, w };

// One conversion as written, from the character after its '%' to its
// conversion character:
//   "%-*.3hs" -> flags kFormatLeft, starWidth, precision 3, size h, conversion 's'
//   "%#08x"   -> flags kFormatAlt | kFormatZero, width 8, conversion 'x'
//   "%%"      -> conversion '%', bare (the escape of a percent sign)
//   "%5%"     -> width 5, conversion '%' (a percent sign too, not bare)
//   "%*%"     -> starWidth, conversion '%' (reads its star, writes a '%')
//   "%5"      -> conversion 0: the format ends inside the conversion
// Widths and precisions written in digits saturate at INT_MAX.
struct FormatSpec {
    unsigned flags = 0;
    unsigned altMarks = 0;      // how many '#' were written (the estimate counts each)
    bool starWidth = false;     // the width is the next int argument
    bool starPrecision = false; // the precision is the int argument after it
    size_t width = 0;
    int precision = -1; // -1: none
    FormatSize size = FormatSize::None;
    unsigned conversion = 0; // the conversion character as an unsigned unit; 0: cut
    bool bare = false;       // nothing between the '%' and the conversion
};

template <class C>
inline bool IsFormatDigit(C c)
{
    return c >= C('0') && c <= C('9');
}

// A decimal number of the format; saturates rather than wraps.
template <class C>
size_t ParseFormatCount(const C*& f)
{
    size_t n = 0;
    for (; IsFormatDigit(*f); ++f) {
        n = n * 10 + unsigned(*f - C('0'));
        if (n > size_t(INT_MAX))
            n = size_t(INT_MAX);
    }
    return n;
}

// Whether c can begin a size prefix (I L N h j l t w z): one mask test
// keeps the common conversion without a prefix off the switch below.
template <class C>
inline bool StartsFormatSize(C c)
{
    constexpr unsigned long long kMask = (1ull << ('I' - 'I')) | (1ull << ('L' - 'I')) | (1ull << ('N' - 'I')) |
                                         (1ull << ('h' - 'I')) | (1ull << ('j' - 'I')) | (1ull << ('l' - 'I')) |
                                         (1ull << ('t' - 'I')) | (1ull << ('w' - 'I')) | (1ull << ('z' - 'I'));
    const unsigned long long d = (unsigned long long)c - 'I';
    return d < 64 && ((kMask >> d) & 1);
}

template <class C>
FormatSize ParseFormatSize(const C*& f)
{
    switch (*f) {
    case C('h'):
        if (*++f == C('h')) {
            ++f;
            return FormatSize::hh;
        }
        return FormatSize::h;
    case C('l'):
        if (*++f == C('l')) {
            ++f;
            return FormatSize::ll;
        }
        return FormatSize::l;
    case C('I'):
        ++f;
        if (f[0] == C('6') && f[1] == C('4')) {
            f += 2;
            return FormatSize::I64;
        }
        if (f[0] == C('3') && f[1] == C('2')) {
            f += 2;
            return FormatSize::I32;
        }
        return FormatSize::I;
    case C('L'):
        ++f;
        return FormatSize::L;
    case C('N'):
        ++f;
        return FormatSize::None;
    case C('z'):
        ++f;
        return FormatSize::z;
    case C('j'):
        ++f;
        return FormatSize::j;
    case C('t'):
        ++f;
        return FormatSize::t;
    case C('w'):
        ++f;
        return FormatSize::w;
    default:
        return FormatSize::None;
    }
}

// Parses the conversion that begins at f, the character after its '%', and
// leaves f after the conversion character (at the terminator when the format
// ends first). Reads no argument: a star is only recorded (ReadFormatStars).
template <class C>
DUVURO_SPEC_INLINE FormatSpec ParseSpec(const C*& f)
{
    FormatSpec spec;
    if (*f == C('%')) {
        // The escape of a percent sign, as common as any conversion.
        ++f;
        spec.conversion = '%';
        spec.bare = true;
        return spec;
    }
    const C* const start = f;
    for (;; ++f) {
        unsigned flag;
        switch (*f) {
        case C('-'):
            flag = kFormatLeft;
            break;
        case C('+'):
            flag = kFormatPlus;
            break;
        case C(' '):
            flag = kFormatSpace;
            break;
        case C('#'):
            flag = kFormatAlt;
            ++spec.altMarks;
            break;
        case C('0'):
            flag = kFormatZero;
            break;
        default:
            flag = 0;
            break;
        }
        if (!flag)
            break;
        spec.flags |= flag;
    }
    if (*f == C('*')) {
        ++f;
        spec.starWidth = true;
    } else {
        spec.width = ParseFormatCount(f);
    }
    if (*f == C('.')) {
        ++f;
        if (*f == C('*')) {
            ++f;
            spec.starPrecision = true;
        } else {
            spec.precision = int(ParseFormatCount(f));
        }
    }
    if (StartsFormatSize(*f))
        spec.size = ParseFormatSize(f);
    spec.bare = f == start;
    spec.conversion = static_cast<std::make_unsigned_t<C>>(*f);
    if (*f)
        ++f;
    return spec;
}

// Reads the star arguments of spec in their order (width, then precision)
// and applies them as the formatter does: a negative width is the '-' flag
// and its magnitude (INT_MIN gives INT_MAX), a negative precision none.
inline void ReadFormatStars(FormatSpec& spec, va_list* ap)
{
    if (spec.starWidth) {
        const int w = va_arg(*ap, int);
        if (w < 0) {
            spec.flags |= kFormatLeft;
            spec.width = w == INT_MIN ? size_t(INT_MAX) : size_t(-w);
        } else {
            spec.width = size_t(w);
        }
    }
    if (spec.starPrecision) {
        const int p = va_arg(*ap, int);
        spec.precision = p < 0 ? -1 : p;
    }
}

// Whether two formats make the formatter read the same arguments: the same
// conversions with the same size prefixes, in the same order, with their
// '*' in the same places (flags, widths, precisions and the text between
// them may differ). Two null formats read alike, a null and a format not.
// (guformat.cpp)
bool FormatsReadAlike(const GWCHAR* a, const GWCHAR* b);
bool FormatsReadAlike(const char* a, const char* b);

} // namespace detail
} // namespace duvuro

#endif
