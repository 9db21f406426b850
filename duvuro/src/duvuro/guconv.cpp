// The converter engine: the reference converter's tables and legality test,
// and the fourteen conversion members.
#include "duvuro/guconv.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>

#include "duvuro/detail/guconvpath.h"
#include "duvuro/detail/gutext.h"

// x86-64 with a compiler that takes the SSE2 intrinsics: the SIMD path.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__amd64__))
#define DUVURO_CONV_SSE2 1
#include <emmintrin.h>
#else
#define DUVURO_CONV_SSE2 0
#endif

// ---- tables ------------------------------------------------------------------------

const unsigned char GuTrailingBytesForUTF8[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5,
};

const unsigned int GuOffsetsFromUTF8[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                           0x03C82080u, 0xFA082080u, 0x82082080u};

const unsigned char GuFirstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

namespace {

// The reference legality test, inlined into the conversion loops.
inline bool LegalUtf8(const unsigned char* source, unsigned length)
{
    if (length < 1 || length > 4)
        return false;
    // Every byte after the second is a plain continuation byte.
    for (unsigned i = 2; i < length; ++i)
        if (source[i] < 0x80 || source[i] > 0xBF)
            return false;
    const unsigned char lead = source[0];
    if (length >= 2) {
        const unsigned char second = source[1];
        if (second > 0xBF)
            return false;
        switch (lead) {
        case 0xE0: // overlong three-byte forms
            if (second < 0xA0)
                return false;
            break;
        case 0xED: // surrogate code points
            // The published test has no lower bound here and after F4, so
            // that ED 41 80 passed and ate the 'A'; no continuation byte is
            // below 0x80.
            if (second < 0x80 || second > 0x9F)
                return false;
            break;
        case 0xF0: // overlong four-byte forms
            if (second < 0x90)
                return false;
            break;
        case 0xF4: // beyond U+10FFFF
            if (second < 0x80 || second > 0x8F)
                return false;
            break;
        default:
            if (second < 0x80)
                return false;
        }
    }
    if (lead >= 0x80 && lead < 0xC2)
        return false;
    return lead <= 0xF4;
}

} // namespace

bool GuIsLegalUTF8(const unsigned char* source, int length)
{
    return length > 0 && LegalUtf8(source, unsigned(length));
}

// ---- shared steps ------------------------------------------------------------------------

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kMaxLegal = 0x10FFFF;

using duvuro::detail::IsHighSurrogate;
using duvuro::detail::IsLowSurrogate;
using duvuro::detail::IsSurrogate;
using duvuro::detail::JoinSurrogates;
using duvuro::detail::PutSurrogatePair;

// Decodes the sequence at s whose announced length lies before the source
// end: the reference legality test and decoding in one step, by the number
// of trailing bytes, so that mixed text costs a few tests a character.
// False for an ill-formed sequence.
inline bool DecodeUtf8(const unsigned char* s, unsigned trailing, char32_t* out)
{
    const unsigned b0 = s[0];
    switch (trailing) {
    case 0:
        *out = b0;
        return b0 < 0x80;
    case 1: {
        const unsigned b1 = s[1];
        if (b0 < 0xC2 || (b1 & 0xC0) != 0x80)
            return false;
        *out = ((b0 & 0x1F) << 6) | (b1 & 0x3F);
        return true;
    }
    case 2: {
        const unsigned b1 = s[1], b2 = s[2];
        const unsigned low = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = b0 == 0xED ? 0x9F : 0xBF;
        if (b1 < low || b1 > high || (b2 & 0xC0) != 0x80)
            return false;
        *out = ((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
        return true;
    }
    case 3: {
        const unsigned b1 = s[1], b2 = s[2], b3 = s[3];
        const unsigned low = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned high = b0 == 0xF4 ? 0x8F : 0xBF;
        if (b0 > 0xF4 || b1 < low || b1 > high || (b2 & 0xC0) != 0x80 || (b3 & 0xC0) != 0x80)
            return false;
        *out = ((b0 & 0x07) << 18) | ((b1 & 0x3F) << 12) | ((b2 & 0x3F) << 6) | (b3 & 0x3F);
        return true;
    }
    default: // five- and six-byte forms
        return false;
    }
}

// Writes the UTF-8 form of c (at most U+10FFFF) at t, which has room for 4
// bytes; returns the bytes written.
inline unsigned PutUtf8(char32_t c, unsigned char* t)
{
    if (c < 0x80) {
        t[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        t[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        t[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        t[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        t[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        t[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    t[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    t[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    t[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    t[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

// The UTF-8 form of c (1 to 4 bytes); a value beyond U+10FFFF is written
// as U+FFFD.
inline unsigned EncodeUtf8(char32_t c, unsigned char* out) { return PutUtf8(c <= kMaxLegal ? c : kReplacement, out); }

// The 8-bit output rule: the "C" locale's wide-to-multibyte step turns
// U+0000-U+00FF into the byte of the same value and refuses every other
// character, which is then written as UTF-8.
inline unsigned EncodeEightBit(char32_t c, unsigned char* out)
{
    if (c <= 0xFF) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    return EncodeUtf8(c, out);
}

// ASCII runs, a block of 16 bytes or 8 UTF-16 units at a time: most text
// the library converts is ASCII, and a block costs one test.
constexpr size_t kBlock = 16;
constexpr uint64_t kByteHighBits = 0x8080808080808080ull;
constexpr uint64_t kUnitHighBits = 0xFF80FF80FF80FF80ull;

inline uint64_t Load64(const void* p)
{
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

inline bool AsciiBlock(const unsigned char* s) { return ((Load64(s) | Load64(s + 8)) & kByteHighBits) == 0; }

inline bool AsciiUnits(const GWCHAR* s) { return ((Load64(s) | Load64(s + 4)) & kUnitHighBits) == 0; }

// The ASCII bytes after the blocks, one by one: a short text (a path, a
// log line) is mostly such a tail. Returns the bytes done in all.
template <typename Unit>
inline size_t WidenAsciiTail(const unsigned char* s, size_t avail, Unit* t, size_t room, size_t i)
{
    const size_t n = avail < room ? avail : room;
    while (i < n && s[i] < 0x80) {
        t[i] = Unit(s[i]);
        ++i;
    }
    return i;
}

inline size_t NarrowAsciiTail(const GWCHAR* s, size_t avail, unsigned char* t, size_t room, size_t i)
{
    const size_t n = avail < room ? avail : room;
    while (i < n && s[i] < 0x80) {
        t[i] = static_cast<unsigned char>(s[i]);
        ++i;
    }
    return i;
}

// Widens the ASCII blocks at s into t while the source has a whole block
// and the target room for one, then the ASCII bytes after them while there
// is room; returns the bytes done.
template <typename Unit>
inline size_t WidenAscii(const unsigned char* s, size_t avail, Unit* t, size_t room)
{
    size_t i = 0;
    while (i + kBlock <= avail && i + kBlock <= room && AsciiBlock(s + i)) {
        for (size_t k = 0; k < kBlock; ++k)
            t[i + k] = Unit(s[i + k]);
        i += kBlock;
    }
    return WidenAsciiTail(s, avail, t, room, i);
}

// Counts the ASCII bytes at s; returns the bytes done.
inline size_t SkipAscii(const unsigned char* s, size_t avail)
{
    size_t i = 0;
    while (i + kBlock <= avail && AsciiBlock(s + i))
        i += kBlock;
    while (i < avail && s[i] < 0x80)
        ++i;
    return i;
}

// Narrows the ASCII units at s into t, 8 at a time, then one by one;
// returns the units done.
inline size_t NarrowAscii(const GWCHAR* s, size_t avail, unsigned char* t, size_t room)
{
    size_t i = 0;
    while (i + 8 <= avail && i + 8 <= room && AsciiUnits(s + i)) {
        for (size_t k = 0; k < 8; ++k)
            t[i + k] = static_cast<unsigned char>(s[i + k]);
        i += 8;
    }
    return NarrowAsciiTail(s, avail, t, room, i);
}

inline size_t SkipAsciiUnits(const GWCHAR* s, size_t avail)
{
    size_t i = 0;
    while (i + 8 <= avail && AsciiUnits(s + i))
        i += 8;
    while (i < avail && s[i] < 0x80)
        ++i;
    return i;
}

// ---- the SIMD path (x86-64) ---------------------------------------------------------------
// Every x86-64 processor has SSE2, so these ASCII blocks need no dispatch;
// the runs of other characters are AVX2 blocks (guconv_avx2.cpp), used
// where the processor has them. Both take only what they can take whole
// and leave the rest, and every case of the rules, to the portable code
// that follows them, so every path gives the same results; and neither
// stores a byte past the output's new end.

#if DUVURO_CONV_SSE2
namespace sse2 {

inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// 16 ASCII bytes as 16 units.
inline void PutWide(GWCHAR* t, __m128i b)
{
    const __m128i z = _mm_setzero_si128();
    Store(t, _mm_unpacklo_epi8(b, z));
    Store(t + 8, _mm_unpackhi_epi8(b, z));
}

inline void PutWide(unsigned* t, __m128i b)
{
    const __m128i z = _mm_setzero_si128();
    const __m128i lo = _mm_unpacklo_epi8(b, z);
    const __m128i hi = _mm_unpackhi_epi8(b, z);
    Store(t, _mm_unpacklo_epi16(lo, z));
    Store(t + 4, _mm_unpackhi_epi16(lo, z));
    Store(t + 8, _mm_unpacklo_epi16(hi, z));
    Store(t + 12, _mm_unpackhi_epi16(hi, z));
}

// Blocks of 16 ASCII bytes widened while source and room hold a block.
template <typename Unit>
inline size_t WidenAscii(const unsigned char* s, size_t avail, Unit* t, size_t room)
{
    const size_t n = avail < room ? avail : room;
    size_t i = 0;
    while (i + 32 <= n) {
        const __m128i a = Load(s + i);
        const __m128i b = Load(s + i + 16);
        if (_mm_movemask_epi8(_mm_or_si128(a, b)) != 0)
            break;
        PutWide(t + i, a);
        PutWide(t + i + 16, b);
        i += 32;
    }
    if (i + 16 <= n) {
        const __m128i a = Load(s + i);
        if (_mm_movemask_epi8(a) == 0) {
            PutWide(t + i, a);
            i += 16;
        }
    }
    return WidenAsciiTail(s, avail, t, room, i);
}

// The ASCII bytes at s, to the first other one.
inline size_t SkipAscii(const unsigned char* s, size_t avail)
{
    size_t i = 0;
    while (i + 16 <= avail) {
        const unsigned high = unsigned(_mm_movemask_epi8(Load(s + i)));
        if (high)
            return i + unsigned(__builtin_ctz(high));
        i += 16;
    }
    while (i < avail && s[i] < 0x80)
        ++i;
    return i;
}

// Whether each of the units of v is ASCII.
inline bool AsciiUnits(__m128i v)
{
    const __m128i high = _mm_and_si128(v, _mm_set1_epi16(short(0xFF80)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
}

// Blocks of ASCII units narrowed to bytes, 16 and then 8 at a time.
inline size_t NarrowAscii(const GWCHAR* s, size_t avail, unsigned char* t, size_t room)
{
    const size_t n = avail < room ? avail : room;
    size_t i = 0;
    while (i + 16 <= n) {
        const __m128i a = Load(s + i);
        const __m128i b = Load(s + i + 8);
        if (!AsciiUnits(_mm_or_si128(a, b)))
            break;
        Store(t + i, _mm_packus_epi16(a, b));
        i += 16;
    }
    if (i + 8 <= n) {
        const __m128i a = Load(s + i);
        if (AsciiUnits(a)) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(t + i), _mm_packus_epi16(a, a));
            i += 8;
        }
    }
    return NarrowAsciiTail(s, avail, t, room, i);
}

inline size_t SkipAsciiUnits(const GWCHAR* s, size_t avail)
{
    size_t i = 0;
    while (i + 8 <= avail && AsciiUnits(Load(s + i)))
        i += 8;
    while (i < avail && s[i] < 0x80)
        ++i;
    return i;
}

} // namespace sse2
#endif

// -1 until the processor is known, then a ConversionPath.
std::atomic<int> g_conversionPath{-1};

using duvuro::detail::ConversionPath;

ConversionPath BestPath()
{
#if DUVURO_CONV_SSE2
    return duvuro::detail::Avx2Supported() ? ConversionPath::Avx2 : ConversionPath::Sse2;
#else
    return ConversionPath::Portable;
#endif
}

inline ConversionPath PathNow()
{
    int path = g_conversionPath.load(std::memory_order_relaxed);
    if (path < 0) {
        path = int(BestPath());
        g_conversionPath.store(path, std::memory_order_relaxed);
    }
    return ConversionPath(path);
}

// The ASCII runs by the path in use.
template <typename Unit>
inline size_t WidenAsciiBy(bool simd, const unsigned char* s, size_t avail, Unit* t, size_t room)
{
#if DUVURO_CONV_SSE2
    if (simd)
        return sse2::WidenAscii(s, avail, t, room);
#endif
    (void)simd;
    return WidenAscii(s, avail, t, room);
}

inline size_t SkipAsciiBy(bool simd, const unsigned char* s, size_t avail)
{
#if DUVURO_CONV_SSE2
    if (simd)
        return sse2::SkipAscii(s, avail);
#endif
    (void)simd;
    return SkipAscii(s, avail);
}

inline size_t NarrowAsciiBy(bool simd, const GWCHAR* s, size_t avail, unsigned char* t, size_t room)
{
#if DUVURO_CONV_SSE2
    if (simd)
        return sse2::NarrowAscii(s, avail, t, room);
#endif
    (void)simd;
    return NarrowAscii(s, avail, t, room);
}

inline size_t SkipAsciiUnitsBy(bool simd, const GWCHAR* s, size_t avail)
{
#if DUVURO_CONV_SSE2
    if (simd)
        return sse2::SkipAsciiUnits(s, avail);
#endif
    (void)simd;
    return SkipAsciiUnits(s, avail);
}

// A count for the int result of counting mode; a text too long for it
// saturates rather than turning negative.
inline int CountResult(size_t n) { return n > size_t(INT_MAX) ? INT_MAX : int(n); }

inline size_t Room(const void* t, const void* end, size_t unit)
{
    const auto a = reinterpret_cast<std::uintptr_t>(t);
    const auto b = reinterpret_cast<std::uintptr_t>(end);
    return b > a ? size_t(b - a) / unit : 0;
}

// Writes the n bytes of one character at *t, or in counting mode (*t null)
// counts them; false when the target has no room for all of them.
inline bool PutBytes(unsigned char** t, unsigned char* end, const unsigned char* bytes, size_t n, size_t* counted)
{
    if (!*t) {
        *counted += n;
        return true;
    }
    if (Room(*t, end, 1) < n)
        return false;
    std::memcpy(*t, bytes, n);
    *t += n;
    return true;
}

// Reads the character at *s (before end) into *c and moves *s past it: a
// pair is joined, a lone surrogate taken as it stands unless the mode is
// strict. GuConversionOK, or the result that stops the member, *s unmoved.
inline int ReadUtf16(const GWCHAR** s, const GWCHAR* end, int mode, char32_t* c)
{
    const GWCHAR* p = *s;
    char32_t u = *p++;
    if (IsHighSurrogate(u)) {
        if (p >= end)
            return GuSourceExhausted;
        if (IsLowSurrogate(*p))
            u = JoinSurrogates(u, *p++);
        else if (mode == GuStrictConversion)
            return GuSourceIllegal;
    } else if (IsLowSurrogate(u) && mode == GuStrictConversion) {
        return GuSourceIllegal;
    }
    *c = u;
    *s = p;
    return GuConversionOK;
}

// What a member answers once it stops: in counting mode (no target)
// the bytes needed, else the result, with the target moved on; the source
// moves on in both.
template <typename Src, typename Dst>
inline int Finish(const Src** source, const Src* s, Dst** target, Dst* t, size_t countedBytes, int result)
{
    *source = s;
    if (!t)
        return CountResult(countedBytes);
    *target = t;
    return result;
}

// One character of 8-bit input at s (before end): its value and the bytes
// it takes. The "C" locale's multibyte-to-wide step takes every byte that
// is not part of a legal sequence as the character of the same value and
// refuses none.
inline char32_t DecodeEightBit(const unsigned char* s, unsigned trailing, size_t* used)
{
    char32_t c;
    if (DecodeUtf8(s, trailing, &c)) {
        *used = trailing + 1;
        return c;
    }
    *used = 1;
    return *s;
}

// The common body of the 8-bit decoders to UTF-16 and UTF-32.
template <typename Unit>
int AnsiToWide(const char** source, const char* sourceEnd, Unit** target, Unit* targetEnd, int mode)
{
    constexpr bool kPairs = sizeof(Unit) == 2;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(*source);
    const unsigned char* end = reinterpret_cast<const unsigned char*>(sourceEnd);
    Unit* t = target ? *target : nullptr;
    size_t counted = 0;
    int result = GuConversionOK;
    const ConversionPath path = PathNow();
    const bool simd = path != ConversionPath::Portable;
#if DUVURO_CONV_SSE2
    // The AVX2 runs keep their room and one unit more, so that no character
    // of theirs can fill the target.
    Unit* const runLimit =
        sizeof(Unit) == 2 && path == ConversionPath::Avx2 && t && Room(t, targetEnd, sizeof(Unit)) >= 49
            ? targetEnd - 49
            : nullptr;
#endif
    while (s < end) {
#if DUVURO_CONV_SSE2
        if constexpr (sizeof(Unit) == 2) {
            if (runLimit && duvuro::detail::Avx2DecodeUtf8Run(&s, end, &t, runLimit))
                continue;
        }
#endif
        const size_t avail = size_t(end - s);
        if (*s < 0x80) {
            // One unit short of the target end, so that the check after
            // each character still sees a target that fills up.
            size_t done;
            if (t) {
                const size_t room = Room(t, targetEnd, sizeof(Unit));
                done = room ? WidenAsciiBy(simd, s, avail, t, room - 1) : 0;
                t += done;
            } else {
                done = SkipAsciiBy(simd, s, avail);
                counted += done;
            }
            s += done;
            if (done)
                continue;
        }
        const unsigned trailing = GuTrailingBytesForUTF8[*s];
        char32_t c;
        size_t used;
        // One end rule for UTF-16 and UTF-32 (mended: the UTF-32 decoder
        // stopped at any lead byte cut by the end, failing Latin-1 text whose
        // final byte is one).
        if (trailing < avail) {
            c = DecodeEightBit(s, trailing, &used);
        } else if (LegalUtf8(s, unsigned(avail))) {
            // A sequence that is legal so far but cut by the source end: the
            // caller may have more bytes to come.
            result = GuSourceExhausted;
            break;
        } else {
            c = *s;
            used = 1;
        }
        if (IsSurrogate(c)) {
            // Unreachable through the legality test; kept for the reference
            // converter's rules.
            if (mode == GuStrictConversion) {
                result = GuSourceIllegal;
                break;
            }
            c = kReplacement;
        }
        const unsigned units = (kPairs && c > 0xFFFF) ? 2 : 1;
        if (t) {
            if (Room(t, targetEnd, sizeof(Unit)) < units) {
                result = GuTargetExhausted;
                break;
            }
            if (units == 1)
                *t++ = Unit(c);
            else
                t = PutSurrogatePair(t, c);
        } else {
            counted += units;
        }
        s += used;
        // Kept on purpose: a target filled by the last unit reports 2 even
        // when the source is done, so callers reserve one unit more.
        if (t && t == targetEnd) {
            result = GuTargetExhausted;
            break;
        }
    }
    // The whole target range reads as zero after the text, as the
    // reference member leaves it by zeroing the range first; zeroed here,
    // after the text, each unit is written once.
    if (t && targetEnd > t)
        std::memset(t, 0, size_t(targetEnd - t) * sizeof(Unit));
    // Not through Finish, as in Utf8ToWide: the decoder loops keep the code
    // they were measured with.
    *source = reinterpret_cast<const char*>(s);
    if (!t)
        return CountResult(counted * sizeof(Unit));
    *target = t;
    return result;
}

// The common body of the UTF-8 decoders to UTF-16 and UTF-32 (the reference
// converter's).
template <typename Unit>
int Utf8ToWide(const char** source, const char* sourceEnd, Unit** target, Unit* targetEnd, int mode)
{
    constexpr bool kPairs = sizeof(Unit) == 2;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(*source);
    const unsigned char* end = reinterpret_cast<const unsigned char*>(sourceEnd);
    Unit* t = target ? *target : nullptr;
    size_t counted = 0;
    int result = GuConversionOK;
    const ConversionPath path = PathNow();
    const bool simd = path != ConversionPath::Portable;
    if (t) {
        // While four source bytes and sixteen units of room remain, no
        // sequence is cut by either end and nothing needs to be tested but
        // the bytes; anything unusual is left to the loop below.
        const size_t room = Room(t, targetEnd, sizeof(Unit));
        const unsigned char* sLimit = end - (size_t(end - s) < 4 ? size_t(end - s) : 3);
        Unit* tLimit = room >= kBlock ? targetEnd - kBlock : nullptr;
#if DUVURO_CONV_SSE2
        Unit* const runLimit =
            sizeof(Unit) == 2 && path == ConversionPath::Avx2 && room >= 48 ? targetEnd - 48 : nullptr;
#endif
        while (tLimit && s < sLimit && t <= tLimit) {
#if DUVURO_CONV_SSE2
            if constexpr (sizeof(Unit) == 2) {
                if (runLimit && duvuro::detail::Avx2DecodeUtf8Run(&s, end, &t, runLimit))
                    continue;
            }
#endif
            const unsigned b0 = *s;
            if (b0 < 0x80) {
                // A lone ASCII byte among other characters costs one test.
                const size_t done = size_t(end - s) >= kBlock && AsciiBlock(s)
                                        ? WidenAsciiBy(simd, s, size_t(end - s), t, Room(t, targetEnd, sizeof(Unit)))
                                        : 0;
                if (done) {
                    s += done;
                    t += done;
                } else {
                    *t++ = Unit(b0);
                    ++s;
                }
                continue;
            }
            // The lead byte's range gives the length (the same as the table
            // for every lead that can be legal); tests in the order of the
            // common scripts, and no jump table to mispredict.
            const unsigned b1 = s[1];
            if (b0 < 0xE0) {
                if (b0 < 0xC2 || (b1 & 0xC0) != 0x80)
                    break;
                *t++ = Unit(((b0 & 0x1F) << 6) | (b1 & 0x3F));
                s += 2;
            } else if (b0 < 0xF0) {
                const unsigned b2 = s[2];
                const unsigned low = b0 == 0xE0 ? 0xA0 : 0x80;
                const unsigned high = b0 == 0xED ? 0x9F : 0xBF;
                if (b1 < low || b1 > high || (b2 & 0xC0) != 0x80)
                    break;
                *t++ = Unit(((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
                s += 3;
            } else {
                char32_t c;
                if (!DecodeUtf8(s, 3, &c))
                    break; // also every lead from 0xF5 on
                if (kPairs)
                    t = PutSurrogatePair(t, c);
                else
                    *t++ = Unit(c);
                s += 4;
            }
        }
    }
    while (s < end) {
        const size_t avail = size_t(end - s);
        if (*s < 0x80) {
            size_t done;
            if (t) {
                done = WidenAsciiBy(simd, s, avail, t, Room(t, targetEnd, sizeof(Unit)));
                t += done;
            } else {
                done = SkipAsciiBy(simd, s, avail);
                counted += done;
            }
            s += done;
            if (done)
                continue;
        }
        const unsigned trailing = GuTrailingBytesForUTF8[*s];
        if (trailing >= avail) {
            result = GuSourceExhausted;
            break;
        }
        char32_t c;
        if (!DecodeUtf8(s, trailing, &c)) {
            result = GuSourceIllegal;
            break;
        }
        unsigned units = (kPairs && c > 0xFFFF) ? 2 : 1;
        if (IsSurrogate(c) || c > kMaxLegal) {
            // Unreachable through the legality test; kept for the reference
            // converter's rules.
            if (mode == GuStrictConversion) {
                result = GuSourceIllegal;
                break;
            }
            c = kReplacement;
            units = 1;
        }
        if (t) {
            if (Room(t, targetEnd, sizeof(Unit)) < units) {
                result = GuTargetExhausted;
                break;
            }
            if (units == 1)
                *t++ = Unit(c);
            else
                t = PutSurrogatePair(t, c);
        } else {
            counted += units;
        }
        s += trailing + 1;
    }
    // Not through Finish: the compiler then keeps less of this loop's state
    // in registers (bench_conversion, mixed text).
    *source = reinterpret_cast<const char*>(s);
    if (!t)
        return CountResult(counted * sizeof(Unit));
    *target = t;
    return result;
}

// UTF-16 to 8-bit text or to UTF-8; eightBit selects the 8-bit output rule.
template <bool eightBit>
int Utf16ToBytes(const GWCHAR** source, const GWCHAR* sourceEnd, char** target, char* targetEnd, int mode)
{
    const GWCHAR* s = *source;
    unsigned char* t = target ? reinterpret_cast<unsigned char*>(*target) : nullptr;
    unsigned char* tEnd = reinterpret_cast<unsigned char*>(targetEnd);
    size_t counted = 0;
    int result = GuConversionOK;
    const ConversionPath path = PathNow();
    const bool simd = path != ConversionPath::Portable;
    if (t) {
        // While two source units and sixteen bytes of room remain, a pair is
        // never cut and every character fits; lone surrogates are left to
        // the loop below.
        const size_t room = Room(t, tEnd, 1);
        const GWCHAR* sLimit = sourceEnd - (sourceEnd - s < 2 ? sourceEnd - s : 1);
        unsigned char* tLimit = room >= kBlock ? tEnd - kBlock : nullptr;
#if DUVURO_CONV_SSE2
        unsigned char* const runLimit = path == ConversionPath::Avx2 && room >= 64 ? tEnd - 64 : nullptr;
#endif
        while (tLimit && s < sLimit && t <= tLimit) {
#if DUVURO_CONV_SSE2
            if (runLimit && duvuro::detail::Avx2EncodeUtf16Run(&s, sourceEnd, &t, runLimit, eightBit))
                continue;
#endif
            const char32_t c = *s;
            if (c < 0x80) {
                const size_t done = sourceEnd - s >= 8 && AsciiUnits(s)
                                        ? NarrowAsciiBy(simd, s, size_t(sourceEnd - s), t, Room(t, tEnd, 1))
                                        : 0;
                if (done) {
                    s += done;
                    t += done;
                } else {
                    *t++ = static_cast<unsigned char>(c);
                    ++s;
                }
                continue;
            }
            if (eightBit && c <= 0xFF) {
                *t++ = static_cast<unsigned char>(c);
                ++s;
            } else if (c < 0x800) {
                t[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
                t[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
                t += 2;
                ++s;
            } else if (!IsSurrogate(c)) {
                t[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
                t[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
                t[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
                t += 3;
                ++s;
            } else {
                if (!IsHighSurrogate(c) || !IsLowSurrogate(s[1]))
                    break;
                t += PutUtf8(JoinSurrogates(c, s[1]), t);
                s += 2;
            }
        }
    }
    while (s < sourceEnd) {
        if (*s < 0x80) {
            const size_t avail = size_t(sourceEnd - s);
            size_t done;
            if (t) {
                done = NarrowAsciiBy(simd, s, avail, t, Room(t, tEnd, 1));
                t += done;
            } else {
                done = SkipAsciiUnitsBy(simd, s, avail);
                counted += done;
            }
            s += done;
            if (done)
                continue;
        }
        const GWCHAR* start = s;
        char32_t c;
        result = ReadUtf16(&s, sourceEnd, mode, &c);
        if (result != GuConversionOK)
            break;
        if (!t) {
            counted += (eightBit && c <= 0xFF) ? 1 : c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
            continue;
        }
        const size_t room = Room(t, tEnd, 1);
        if (eightBit && c <= 0xFF) {
            if (room < 1) {
                s = start;
                result = GuTargetExhausted;
                break;
            }
            *t++ = static_cast<unsigned char>(c);
            continue;
        }
        if (room >= 4) {
            t += PutUtf8(c, t);
            continue;
        }
        // Near the end of the target the bytes go through a scratch area and
        // are copied only when the whole character fits.
        unsigned char bytes[4];
        const unsigned n = PutUtf8(c, bytes);
        if (room < n) {
            s = start;
            result = GuTargetExhausted;
            break;
        }
        std::memcpy(t, bytes, n);
        t += n;
    }
    return Finish(source, s, target, reinterpret_cast<char*>(t), counted, result);
}

// UTF-32 to 8-bit text or to UTF-8; eightBit selects the 8-bit output rule.
// A value beyond U+10FFFF is written as U+FFFD: silently in 8-bit text,
// reported as illegal (the rest still converted) in UTF-8.
template <bool eightBit>
int Utf32ToBytes(const unsigned** source, const unsigned* sourceEnd, char** target, char* targetEnd, int mode)
{
    const unsigned* s = *source;
    unsigned char* t = target ? reinterpret_cast<unsigned char*>(*target) : nullptr;
    unsigned char* tEnd = reinterpret_cast<unsigned char*>(targetEnd);
    size_t counted = 0;
    int result = GuConversionOK;
    for (; s < sourceEnd; ++s) {
        char32_t c = *s;
        if (IsSurrogate(c) && mode == GuStrictConversion) {
            result = GuSourceIllegal;
            break;
        }
        if (c > kMaxLegal) {
            if (eightBit)
                c = kReplacement;
            else
                result = GuSourceIllegal;
        }
        unsigned char bytes[8];
        const unsigned n = eightBit ? EncodeEightBit(c, bytes) : EncodeUtf8(c, bytes);
        if (!PutBytes(&t, tEnd, bytes, n, &counted)) {
            result = GuTargetExhausted;
            break;
        }
    }
    return Finish(source, s, target, reinterpret_cast<char*>(t), counted, result);
}

// Bounded copy of units.
template <typename Unit>
int BoundedCopy(const Unit** source, const Unit* sourceEnd, Unit** target, Unit* targetEnd)
{
    const size_t have = sourceEnd > *source ? size_t(sourceEnd - *source) : 0;
    if (!target) {
        *source += have;
        return CountResult(have * sizeof(Unit));
    }
    const size_t room = Room(*target, targetEnd, sizeof(Unit));
    const size_t n = have < room ? have : room;
    if (n)
        std::memmove(*target, *source, n * sizeof(Unit));
    *source += n;
    *target += n;
    return n < have ? GuTargetExhausted : GuConversionOK;
}

} // namespace

// The members with block loops start on a 64-byte line, so that their speed
// depends on their own code and not on how much code the linker happens to
// place before them: a shift of 32 bytes cost the UTF-8 decoder a fifth of
// its speed on mixed text.
#if defined(__GNUC__)
#define DUVURO_LINE_ALIGNED __attribute__((aligned(64)))
#else
#define DUVURO_LINE_ALIGNED
#endif

// ---- 8-bit sources ---------------------------------------------------------------------------

DUVURO_LINE_ALIGNED
int GuConvertAnsiToUTF16(const char** source, const char* sourceEnd, GWCHAR** target, GWCHAR* targetEnd, int mode)
{
    return AnsiToWide(source, sourceEnd, target, targetEnd, mode);
}

DUVURO_LINE_ALIGNED
int GuConvertAnsiToUTF32(const char** source, const char* sourceEnd, unsigned** target, unsigned* targetEnd, int mode)
{
    return AnsiToWide(source, sourceEnd, target, targetEnd, mode);
}

int GuConvertAnsiToUTF8(const char** source, const char* sourceEnd, char** target, char* targetEnd, int mode)
{
    (void)mode; // every character of 8-bit text has a UTF-8 form
    const unsigned char* s = reinterpret_cast<const unsigned char*>(*source);
    const unsigned char* end = reinterpret_cast<const unsigned char*>(sourceEnd);
    unsigned char* t = target ? reinterpret_cast<unsigned char*>(*target) : nullptr;
    unsigned char* tEnd = reinterpret_cast<unsigned char*>(targetEnd);
    size_t counted = 0;
    int result = GuConversionOK;
    while (s < end) {
        const size_t avail = size_t(end - s);
        const unsigned trailing = GuTrailingBytesForUTF8[*s];
        // Mended: only a legal but incomplete sequence at the end waits for
        // more bytes. Any lead byte cut by the end used to, so the final
        // Latin-1 byte of a text taken with its terminator failed the text.
        if (trailing >= avail && LegalUtf8(s, unsigned(avail))) {
            result = GuSourceExhausted;
            break;
        }
        unsigned char bytes[8];
        const unsigned char* out;
        size_t used, n;
        if (trailing < avail && LegalUtf8(s, trailing + 1)) {
            // A legal sequence is copied as it stands.
            out = s;
            used = n = trailing + 1;
        } else {
            n = EncodeUtf8(*s, bytes);
            out = bytes;
            used = 1;
        }
        if (!PutBytes(&t, tEnd, out, n, &counted)) {
            result = GuTargetExhausted;
            break;
        }
        s += used;
    }
    return Finish(source, reinterpret_cast<const char*>(s), target, reinterpret_cast<char*>(t), counted, result);
}

int GuConvertAnsiToAnsi(const char** source, const char* sourceEnd, char** target, char* targetEnd)
{
    return BoundedCopy(source, sourceEnd, target, targetEnd);
}

// ---- UTF-16 sources --------------------------------------------------------------------------

int GuConvertUTF16ToUTF16(const GWCHAR** source, const GWCHAR* sourceEnd, GWCHAR** target, GWCHAR* targetEnd)
{
    return BoundedCopy(source, sourceEnd, target, targetEnd);
}

DUVURO_LINE_ALIGNED
int GuConvertUTF16ToAnsi(const GWCHAR** source, const GWCHAR* sourceEnd, char** target, char* targetEnd, int mode)
{
    return Utf16ToBytes<true>(source, sourceEnd, target, targetEnd, mode);
}

DUVURO_LINE_ALIGNED
int GuConvertUTF16ToUTF8(const GWCHAR** source, const GWCHAR* sourceEnd, char** target, char* targetEnd, int mode)
{
    return Utf16ToBytes<false>(source, sourceEnd, target, targetEnd, mode);
}

int GuConvertUTF16ToUTF32(const GWCHAR** source, const GWCHAR* sourceEnd, unsigned** target, unsigned* targetEnd,
                          int mode)
{
    const GWCHAR* s = *source;
    unsigned* t = target ? *target : nullptr;
    size_t counted = 0;
    int result = GuConversionOK;
    while (s < sourceEnd) {
        const GWCHAR* start = s;
        char32_t c;
        result = ReadUtf16(&s, sourceEnd, mode, &c);
        if (result != GuConversionOK)
            break;
        if (!t) {
            ++counted;
            continue;
        }
        if (t >= targetEnd) {
            s = start;
            result = GuTargetExhausted;
            break;
        }
        *t++ = unsigned(c);
    }
    return Finish(source, s, target, t, counted * 4, result);
}

// ---- UTF-32 sources --------------------------------------------------------------------------

int GuConvertUTF32ToAnsi(const unsigned** source, const unsigned* sourceEnd, char** target, char* targetEnd, int mode)
{
    return Utf32ToBytes<true>(source, sourceEnd, target, targetEnd, mode);
}

int GuConvertUTF32ToUTF16(const unsigned** source, const unsigned* sourceEnd, GWCHAR** target, GWCHAR* targetEnd,
                          int mode)
{
    const unsigned* s = *source;
    GWCHAR* t = target ? *target : nullptr;
    size_t counted = 0;
    int result = GuConversionOK;
    while (s < sourceEnd) {
        if (t && t >= targetEnd) {
            result = GuTargetExhausted;
            break;
        }
        char32_t c = *s++;
        unsigned units = 1;
        if (c <= 0xFFFF) {
            if (IsSurrogate(c)) {
                if (mode == GuStrictConversion) {
                    --s;
                    result = GuSourceIllegal;
                    break;
                }
                c = kReplacement;
            }
        } else if (c > kMaxLegal) {
            if (mode == GuStrictConversion) {
                // Skipped; the rest is still converted.
                result = GuSourceIllegal;
                continue;
            }
            c = kReplacement;
        } else {
            units = 2;
        }
        if (!t) {
            counted += units;
            continue;
        }
        if (units == 1) {
            *t++ = GWCHAR(c);
            continue;
        }
        if (Room(t, targetEnd, sizeof(GWCHAR)) < 2) {
            --s;
            result = GuTargetExhausted;
            break;
        }
        t = PutSurrogatePair(t, c);
    }
    return Finish(source, s, target, t, counted * 2, result);
}

int GuConvertUTF32ToUTF8(const unsigned** source, const unsigned* sourceEnd, char** target, char* targetEnd, int mode)
{
    return Utf32ToBytes<false>(source, sourceEnd, target, targetEnd, mode);
}

// ---- UTF-8 sources ---------------------------------------------------------------------------

int GuConvertUTF8ToAnsi(const char** source, const char* sourceEnd, char** target, char* targetEnd)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(*source);
    const unsigned char* end = reinterpret_cast<const unsigned char*>(sourceEnd);
    unsigned char* t = target ? reinterpret_cast<unsigned char*>(*target) : nullptr;
    unsigned char* tEnd = reinterpret_cast<unsigned char*>(targetEnd);
    size_t counted = 0;
    int result = GuConversionOK;
    while (s < end) {
        const unsigned trailing = GuTrailingBytesForUTF8[*s];
        char32_t c;
        if (trailing >= size_t(end - s) || !DecodeUtf8(s, trailing, &c))
            break;
        unsigned char bytes[8];
        const unsigned n = EncodeEightBit(c, bytes);
        if (!PutBytes(&t, tEnd, bytes, n, &counted)) {
            // Mended: a full target is reported, so that a cut result is
            // not taken for the whole text.
            result = GuTargetExhausted;
            break;
        }
        s += trailing + 1;
    }
    return Finish(source, reinterpret_cast<const char*>(s), target, reinterpret_cast<char*>(t), counted, result);
}

DUVURO_LINE_ALIGNED
int GuConvertUTF8ToUTF16(const char** source, const char* sourceEnd, GWCHAR** target, GWCHAR* targetEnd, int mode)
{
    return Utf8ToWide(source, sourceEnd, target, targetEnd, mode);
}

DUVURO_LINE_ALIGNED
int GuConvertUTF8ToUTF32(const char** source, const char* sourceEnd, unsigned** target, unsigned* targetEnd, int mode)
{
    return Utf8ToWide(source, sourceEnd, target, targetEnd, mode);
}

// ---- the path in use -------------------------------------------------------------------------

namespace duvuro {
namespace detail {

ConversionPath ConversionPathInUse() { return PathNow(); }

bool ConversionPathAvailable(ConversionPath path)
{
    switch (path) {
    case ConversionPath::Portable:
        return true;
    case ConversionPath::Sse2:
        return DUVURO_CONV_SSE2 != 0;
    case ConversionPath::Avx2:
#if DUVURO_CONV_SSE2
        return Avx2Supported();
#else
        return false;
#endif
    }
    return false;
}

ConversionPath SelectConversionPath(ConversionPath path)
{
    const ConversionPath previous = ConversionPathInUse();
    g_conversionPath.store(int(ConversionPathAvailable(path) ? path : BestPath()), std::memory_order_relaxed);
    return previous;
}

} // namespace detail
} // namespace duvuro
