// Scans of UTF-16 texts for the hot paths of lines and conversions: the
// length of a terminated text, a unit in a counted text, and the narrow
// form of an ASCII text, 8 units at a time where SSE2 is there (every
// x86-64 processor). Internal: not installed.
#ifndef DUVURO_DETAIL_GUUNITS_H
#define DUVURO_DETAIL_GUUNITS_H

#include <cstddef>
#include <cstdint>

#include "duvuro/gutypes.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__amd64__))
#define DUVURO_UNITS_SSE2 1
#include <emmintrin.h>
#else
#define DUVURO_UNITS_SSE2 0
#endif

// The measure reads whole aligned blocks, which may reach past a text's
// terminator (never past its page); the address and thread sanitizers would
// take the bytes past it, which may belong to another block, for a fault, so
// their builds measure unit by unit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DUVURO_UNITS_WHOLE_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define DUVURO_UNITS_WHOLE_BLOCKS 0
#endif
#endif
#ifndef DUVURO_UNITS_WHOLE_BLOCKS
#define DUVURO_UNITS_WHOLE_BLOCKS DUVURO_UNITS_SSE2
#endif

namespace duvuro {
namespace detail {

// Units before the terminator: u"abc" -> 3.
inline size_t MeasureUnits(const GWCHAR* s)
{
#if DUVURO_UNITS_WHOLE_BLOCKS
    const GWCHAR* p = s;
    while (reinterpret_cast<uintptr_t>(p) & 15) {
        if (!*p)
            return size_t(p - s);
        ++p;
    }
    const __m128i zero = _mm_setzero_si128();
    for (;; p += 8) {
        const unsigned hits =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(p)), zero)));
        if (hits)
            return size_t(p - s) + unsigned(__builtin_ctz(hits)) / 2;
    }
#else
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
#endif
}

// The first c or terminator at or after s: (u"ab%d", '%') -> s + 2. Reads
// 16 bytes at a time while they lie within s's page (a read there cannot
// fault, whatever lies past the terminator); where they would not, one unit.
template <class C>
inline const C* FindOrEnd(const C* s, C c)
{
#if DUVURO_UNITS_WHOLE_BLOCKS
    constexpr size_t kPerBlock = 16 / sizeof(C);
    const __m128i key = sizeof(C) == 1 ? _mm_set1_epi8(char(c)) : _mm_set1_epi16(short(c));
    const __m128i zero = _mm_setzero_si128();
    for (;;) {
        if ((reinterpret_cast<uintptr_t>(s) & 4095) <= 4096 - 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            const __m128i hit = sizeof(C) == 1 ? _mm_or_si128(_mm_cmpeq_epi8(v, key), _mm_cmpeq_epi8(v, zero))
                                               : _mm_or_si128(_mm_cmpeq_epi16(v, key), _mm_cmpeq_epi16(v, zero));
            const unsigned bits = unsigned(_mm_movemask_epi8(hit));
            if (bits)
                return s + unsigned(__builtin_ctz(bits)) / sizeof(C);
            s += kPerBlock;
        } else {
            if (*s == c || *s == 0)
                return s;
            ++s;
        }
    }
#else
    while (*s && *s != c)
        ++s;
    return s;
#endif
}

// Whether the n units at s hold c: (u"a\nb", 3, '\n') -> true.
inline bool HoldsUnit(const GWCHAR* s, size_t n, GWCHAR c)
{
    size_t i = 0;
#if DUVURO_UNITS_SSE2
    const __m128i key = _mm_set1_epi16(short(c));
    for (; i + 8 <= n; i += 8)
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), key)))
            return true;
#endif
    for (; i < n; ++i)
        if (s[i] == c)
            return true;
    return false;
}

// The n units at s as bytes at out when every one is ASCII (and not 0);
// false, with out holding some of them, when one is not.
inline bool NarrowAsciiUnits(const GWCHAR* s, size_t n, char* out)
{
    size_t i = 0;
#if DUVURO_UNITS_SSE2
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const bool ascii = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero)) == 0xFFFF;
        if (!ascii || _mm_movemask_epi8(_mm_cmpeq_epi16(v, zero)))
            return false;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(v, v));
    }
#endif
    for (; i < n; ++i) {
        if (unsigned(s[i]) - 1u >= 0x7Fu)
            return false;
        out[i] = char(s[i]);
    }
    return true;
}

} // namespace detail
} // namespace duvuro

#endif
