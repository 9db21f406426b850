// The converter engine's AVX2 blocks: UTF-8 to UTF-16 and UTF-16 to UTF-8 (or
// to 8-bit text) over runs of legal characters of any length, 32 bytes or
// 16 units a block, with byte shuffles from small tables. Built for every
// x86-64 target (elsewhere this file is empty) and run only where the
// processor has AVX2 (ConversionPathInUse); like the SSE2 blocks they take
// only what they can take whole, stop at anything ill-formed and leave
// every rule to the portable code after them.
#include "duvuro/detail/guconvpath.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__amd64__))

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// kCompact[m]: the byte shuffle that moves the 16-bit lanes whose bits are
// set in m (of 8) to the front, in order; the other bytes become zero.
struct CompactTable {
    alignas(16) uint8_t shuffle[256][16];
    constexpr CompactTable() : shuffle()
    {
        for (int m = 0; m < 256; ++m) {
            int k = 0;
            for (int lane = 0; lane < 8; ++lane)
                if (m & (1 << lane)) {
                    shuffle[m][2 * k] = uint8_t(2 * lane);
                    shuffle[m][2 * k + 1] = uint8_t(2 * lane + 1);
                    ++k;
                }
            for (int b = 2 * k; b < 16; ++b)
                shuffle[m][b] = 0x80;
        }
    }
};
constexpr CompactTable kCompact;

// kWords[i]: for four 32-bit words each holding a character's UTF-8 bytes
// (b0 b1 b2 0), the shuffle that joins their used bytes, and their number.
// i holds two bits a word: 0, 1, 2 for one, two, three bytes, 3 for none.
struct WordTable {
    alignas(16) uint8_t shuffle[256][16];
    uint8_t length[256];
    constexpr WordTable() : shuffle(), length()
    {
        for (int i = 0; i < 256; ++i) {
            int k = 0;
            for (int word = 0; word < 4; ++word) {
                const int field = (i >> (2 * word)) & 3;
                const int bytes = field == 3 ? 0 : field + 1;
                for (int b = 0; b < bytes; ++b)
                    shuffle[i][k++] = uint8_t(4 * word + b);
            }
            length[i] = uint8_t(k);
            for (int b = k; b < 16; ++b)
                shuffle[i][b] = 0x80;
        }
    }
};
constexpr WordTable kWords;

// kPairs[m]: for eight 16-bit lanes each holding a character's UTF-8 bytes
// (b0 b1), the shuffle that joins their used bytes (one where bit i of m
// is set, both elsewhere), and their number.
struct PairTable {
    alignas(16) uint8_t shuffle[256][16];
    uint8_t length[256];
    constexpr PairTable() : shuffle(), length()
    {
        for (int m = 0; m < 256; ++m) {
            int k = 0;
            for (int lane = 0; lane < 8; ++lane) {
                shuffle[m][k++] = uint8_t(2 * lane);
                if (!(m & (1 << lane)))
                    shuffle[m][k++] = uint8_t(2 * lane + 1);
            }
            length[m] = uint8_t(k);
            for (int b = k; b < 16; ++b)
                shuffle[m][b] = 0x80;
        }
    }
};
constexpr PairTable kPairs;

#define DUVURO_AVX2 __attribute__((target("avx2")))

DUVURO_AVX2 inline __m128i Load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
DUVURO_AVX2 inline __m256i Load32(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
DUVURO_AVX2 inline void Store16(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
DUVURO_AVX2 inline void Store32(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

// What a decoding step found in the 32 bytes of a block.
struct DecodedBlock {
    __m256i units[2];   // lane i of byte i: the character starting there, as if one did
    uint32_t take;      // the lanes that hold units: where characters start, and after four-byte leads
    unsigned first;     // the first byte that ends the run (32 or more: none in the block)
    unsigned nextCarry; // with first >= 32: the bytes of the next block that continue its last character
};

// Vector constants come from memory, through a pointer the compiler does not
// follow: with every register in use it would otherwise build each one anew
// from an immediate at every use, three instructions where a load operand
// costs none.
template <typename T, T V>
struct Splat {
    alignas(32) T lanes[32 / sizeof(T)];
    constexpr Splat() : lanes()
    {
        for (T& lane : lanes)
            lane = V;
    }
};
template <typename T, T V>
constexpr Splat<T, V> kSplat;

template <typename T, T V>
DUVURO_AVX2 inline __m256i Constant()
{
    const void* p = kSplat<T, V>.lanes;
    asm("" : "+r"(p));
    return _mm256_load_si256(static_cast<const __m256i*>(p));
}
template <int8_t V>
DUVURO_AVX2 inline __m256i Bytes()
{
    return Constant<int8_t, V>();
}
template <int16_t V>
DUVURO_AVX2 inline __m256i Units()
{
    return Constant<int16_t, V>();
}

// The 16 lanes of one half of a block (bytes at p): the character of one to
// four bytes starting at each lane, or the low surrogate of the one that
// started in the lane before.
template <bool kThree, bool kFour>
DUVURO_AVX2 inline __m256i DecodeLanes(const unsigned char* p, __m128i lead2, __m128i lead3, __m128i lead4,
                                       __m128i lead4Before)
{
    const __m256i x0 = _mm256_cvtepu8_epi16(Load16(p));
    const __m256i x1 = _mm256_cvtepu8_epi16(Load16(p + 1));
    const __m256i six = Units<0x3F>();
    const __m256i low6 = _mm256_and_si256(x1, six);
    const __m256i v2 = _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(x0, Units<0x1F>()), 6), low6);
    __m256i v = _mm256_blendv_epi8(x0, v2, _mm256_cvtepi8_epi16(lead2));
    if (!kThree && !kFour)
        return v;
    const __m256i x2 = _mm256_cvtepu8_epi16(Load16(p + 2));
    const __m256i last6 = _mm256_and_si256(x2, six);
    const __m256i v3 = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(x0, 12), _mm256_slli_epi16(low6, 6)), last6);
    v = _mm256_blendv_epi8(v, v3, _mm256_cvtepi8_epi16(lead3));
    if (!kFour)
        return v;
    // A four-byte character's surrogates, 0xD800 + ((c - 0x10000) >> 10) in
    // its lead's lane and 0xDC00 + (c & 0x3FF) in the next (whose bytes 1
    // and 2 are the character's last two).
    const __m256i high = _mm256_add_epi16(
        Units<short(0xD7C0)>(), _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(x0, Units<7>()), 8),
                                                                _mm256_slli_epi16(low6, 2)),
                                                _mm256_and_si256(_mm256_srli_epi16(x2, 4), Units<3>())));
    const __m256i low = _mm256_or_si256(
        Units<short(0xDC00)>(), _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(x1, Units<0x0F>()), 6), last6));
    v = _mm256_blendv_epi8(v, high, _mm256_cvtepi8_epi16(lead4));
    return _mm256_blendv_epi8(v, low, _mm256_cvtepi8_epi16(lead4Before));
}

// The lanes of both halves, with the work their characters need: most
// blocks hold no four-byte character, many no three-byte one either.
template <bool kThree, bool kFour>
DUVURO_AVX2 inline void DecodeBoth(const unsigned char* s, __m256i lead2, __m256i lead3, __m256i lead4, __m256i* units)
{
    const __m256i lead4Before =
        kFour ? _mm256_alignr_epi8(lead4, _mm256_permute2x128_si256(lead4, lead4, 0x08), 15) : lead4;
    units[0] = DecodeLanes<kThree, kFour>(s, _mm256_castsi256_si128(lead2), _mm256_castsi256_si128(lead3),
                                          _mm256_castsi256_si128(lead4), _mm256_castsi256_si128(lead4Before));
    units[1] =
        DecodeLanes<kThree, kFour>(s + 16, _mm256_extracti128_si256(lead2, 1), _mm256_extracti128_si256(lead3, 1),
                                   _mm256_extracti128_si256(lead4, 1), _mm256_extracti128_si256(lead4Before, 1));
}

// Classifies and decodes the block at s (48 bytes readable) whose first
// carry bytes continue a character already decoded. A run stops at the
// first byte that is not part of a legal sequence: an ill-formed or cut
// sequence, a stray continuation byte. Nothing here depends on carry but
// the masks, so that the processor can load and decode the next block
// while this one is finished.
DUVURO_AVX2 inline void DecodeBlock(const unsigned char* s, __m256i b, unsigned carry, DecodedBlock& d)
{
    // Classes by signed comparison: 00-7F are >= 0, 80-BF below -64, C2-DF
    // from -62 to -33, E0-EF from -32 to -17, F0-F4 from -16 to -12. C0, C1
    // and F5-FF are in none.
    const __m256i b1 = Load32(s + 1);
    const __m256i cont = _mm256_cmpgt_epi8(Bytes<-64>(), b);
    const __m256i ascii = _mm256_cmpgt_epi8(b, Bytes<-1>());
    const __m256i lead2 = _mm256_and_si256(_mm256_cmpgt_epi8(b, Bytes<-63>()), _mm256_cmpgt_epi8(Bytes<-32>(), b));
    const __m256i lead3 = _mm256_and_si256(_mm256_cmpgt_epi8(b, Bytes<-33>()), _mm256_cmpgt_epi8(Bytes<-16>(), b));
    const __m256i lead4 = _mm256_and_si256(_mm256_cmpgt_epi8(b, Bytes<-17>()), _mm256_cmpgt_epi8(Bytes<-11>(), b));
    // After E0 the second byte is at least A0 (no overlong form), after ED
    // at most 9F (no surrogate), after F0 at least 90, after F4 at most 8F
    // (nothing beyond U+10FFFF); a second byte that is no continuation byte
    // at all is caught by the structure below.
    const __m256i e0 =
        _mm256_and_si256(_mm256_cmpeq_epi8(b, Bytes<int8_t(0xE0)>()), _mm256_cmpgt_epi8(Bytes<-96>(), b1));
    const __m256i ed =
        _mm256_and_si256(_mm256_cmpeq_epi8(b, Bytes<int8_t(0xED)>()), _mm256_cmpgt_epi8(b1, Bytes<-97>()));
    const __m256i f0 =
        _mm256_and_si256(_mm256_cmpeq_epi8(b, Bytes<int8_t(0xF0)>()), _mm256_cmpgt_epi8(Bytes<-112>(), b1));
    const __m256i f4 =
        _mm256_and_si256(_mm256_cmpeq_epi8(b, Bytes<int8_t(0xF4)>()), _mm256_cmpgt_epi8(b1, Bytes<-113>()));
    const __m128i after = _mm_cmpgt_epi8(_mm_set1_epi8(-64), Load16(s + 32));
    const uint64_t C = uint64_t(uint32_t(_mm256_movemask_epi8(cont))) | (uint64_t(_mm_movemask_epi8(after)) << 32);
    const uint64_t A = uint32_t(_mm256_movemask_epi8(ascii));
    const uint64_t L2 = uint32_t(_mm256_movemask_epi8(lead2));
    const uint64_t L3 = uint32_t(_mm256_movemask_epi8(lead3));
    const uint64_t L4 = uint32_t(_mm256_movemask_epi8(lead4));
    const uint64_t bad =
        uint32_t(_mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(e0, ed), _mm256_or_si256(f0, f4))));
    const uint64_t starts = ~C & 0xFFFFFFFFFFFFull;
    // The carried bytes are continuation bytes their character claimed.
    const uint64_t claimed = ((L2 | L3 | L4) << 1) | ((L3 | L4) << 2) | (L4 << 3) | ((1ull << carry) - 1);
    // A start of no class the run takes, a lead whose continuation bytes
    // are missing, a continuation byte no lead claims; and a four-byte lead
    // in the last byte, whose pair would not fit the block's lanes. Past
    // byte 31 only the starts and stray continuation bytes count (for the
    // carry); a sequence there is the next block's.
    const uint64_t err = (starts & ~(A | L2 | L3 | L4) & 0xFFFFFFFFull) | bad | (L2 & ~(C >> 1)) |
                         (L3 & ~(C >> 1 & C >> 2)) | (L4 & ~(C >> 1 & C >> 2 & C >> 3)) | (C & ~claimed) |
                         (L4 & 0x80000000u);
    d.first = unsigned(__builtin_ctzll(err | (1ull << 48)));
    // A character beyond U+FFFF takes two lanes: its lead's and the next.
    d.take = uint32_t(starts | (L4 << 1));
    d.nextCarry = unsigned(__builtin_ctzll(((starts | err) >> 32) | (1ull << 16)));

    // The lanes of the low surrogates are those after four-byte leads.
    if (L4 & 0xFFFFFFFFu)
        DecodeBoth<true, true>(s, lead2, lead3, lead4, d.units);
    else if (L3 & 0xFFFFFFFFu)
        DecodeBoth<true, false>(s, lead2, lead3, lead4, d.units);
    else
        DecodeBoth<false, false>(s, lead2, lead3, lead4, d.units);
}

// The lanes of the 16 units named by take (16 bits) to out, in order;
// returns their number. Writes 16 units whatever the number.
DUVURO_AVX2 inline unsigned PutTaken(__m256i units, unsigned take, GWCHAR* out)
{
    const unsigned low = take & 0xFFu;
    const unsigned high = (take >> 8) & 0xFFu;
    const __m256i shuffle = _mm256_inserti128_si256(_mm256_castsi128_si256(Load16(kCompact.shuffle[low])),
                                                    Load16(kCompact.shuffle[high]), 1);
    const __m256i packed = _mm256_shuffle_epi8(units, shuffle);
    const unsigned n0 = unsigned(__builtin_popcount(low));
    Store16(out, _mm256_castsi256_si128(packed));
    Store16(out + n0, _mm256_extracti128_si256(packed, 1));
    return n0 + unsigned(__builtin_popcount(high));
}

DUVURO_AVX2 inline unsigned PutBlock(const DecodedBlock& d, uint32_t take, GWCHAR* out)
{
    const unsigned n = PutTaken(d.units[0], take & 0xFFFFu, out);
    return n + PutTaken(d.units[1], take >> 16, out + n);
}

// A legal four-byte sequence at s (4 bytes readable) as its surrogate pair
// at out; false for anything else.
inline bool PutFourBytes(const unsigned char* s, GWCHAR* out)
{
    const unsigned b0 = s[0], b1 = s[1], b2 = s[2], b3 = s[3];
    const unsigned low = b0 == 0xF0 ? 0x90 : 0x80;
    const unsigned high = b0 == 0xF4 ? 0x8F : 0xBF;
    if (b0 < 0xF0 || b0 > 0xF4 || b1 < low || b1 > high || (b2 & 0xC0) != 0x80 || (b3 & 0xC0) != 0x80)
        return false;
    const char32_t c = (((b0 & 0x07) << 18) | ((b1 & 0x3F) << 12) | ((b2 & 0x3F) << 6) | (b3 & 0x3F)) - 0x10000;
    out[0] = GWCHAR(0xD800 + (c >> 10));
    out[1] = GWCHAR(0xDC00 + (c & 0x3FF));
    return true;
}

// The checking of a window of 32 bytes against the three bytes before each:
// every rule of legal UTF-8 shows at the byte where a sequence breaks it,
// as a pair of that byte and the one before it, or as a continuation byte
// no lead claims (or a claimed one missing). Each table gives, for one
// nibble of the pair, the rules it can break; a rule is broken where all
// three agree.
constexpr uint8_t kTooShort = 0x01;  // a lead, then no continuation byte
constexpr uint8_t kTooLong = 0x02;   // ASCII, then a continuation byte
constexpr uint8_t kOverlong3 = 0x04; // E0, then 80-9F
constexpr uint8_t kTooLarge = 0x08;  // F4, then 90-BF; F5-FF, then 90-BF
constexpr uint8_t kSurrogate = 0x10; // ED, then A0-BF
constexpr uint8_t kOverlong2 = 0x20; // C0 or C1, then a continuation byte
constexpr uint8_t kOverlong4 = 0x40; // F0, then 80-8F; F5-FF, then 80-8F
constexpr uint8_t kTwoConts = 0x80;  // two continuation bytes: legal only where a lead claims the second
constexpr uint8_t kAnyLow = kTooShort | kTooLong | kTwoConts;

DUVURO_AVX2 inline __m256i Table(const uint8_t (&t)[16])
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
}

// The rules the byte before can break, by its high nibble and by its low
// one; the rules the byte can break, by its high nibble.
alignas(16) constexpr uint8_t kByHigh[16] = {
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTwoConts,
    kTwoConts,
    kTwoConts,
    kTwoConts,
    kTooShort | kOverlong2,
    kTooShort,
    kTooShort | kOverlong3 | kSurrogate,
    kTooShort | kTooLarge | kOverlong4,
};
alignas(16) constexpr uint8_t kByLow[16] = {
    kAnyLow | kOverlong2 | kOverlong3 | kOverlong4,
    kAnyLow | kOverlong2,
    kAnyLow,
    kAnyLow,
    kAnyLow | kTooLarge,
    kAnyLow | kTooLarge | kOverlong4,
    kAnyLow | kTooLarge | kOverlong4,
    kAnyLow | kTooLarge | kOverlong4,
    kAnyLow | kTooLarge | kOverlong4,
    kAnyLow | kTooLarge | kOverlong4,
    kAnyLow | kTooLarge | kOverlong4,
    kAnyLow | kTooLarge | kOverlong4,
    kAnyLow | kTooLarge | kOverlong4,
    kAnyLow | kTooLarge | kOverlong4 | kSurrogate,
    kAnyLow | kTooLarge | kOverlong4,
    kAnyLow | kTooLarge | kOverlong4,
};
constexpr uint8_t kAnyCont = kTooLong | kOverlong2 | kTwoConts;
alignas(16) constexpr uint8_t kByNext[16] = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kAnyCont | kOverlong3 | kOverlong4,
    kAnyCont | kOverlong3 | kTooLarge,
    kAnyCont | kSurrogate | kTooLarge,
    kAnyCont | kSurrogate | kTooLarge,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
};

// Nonzero where a byte of the 32 at p breaks a rule with the bytes before
// it (p - 3 to p + 31 readable).
DUVURO_AVX2 inline __m256i BrokenRules(const unsigned char* p)
{
    const __m256i cur = Load32(p);
    const __m256i prev1 = Load32(p - 1);
    const __m256i nibble = Bytes<0x0F>();
    const __m256i found = _mm256_and_si256(
        _mm256_and_si256(_mm256_shuffle_epi8(Table(kByHigh), _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble)),
                         _mm256_shuffle_epi8(Table(kByLow), _mm256_and_si256(prev1, nibble))),
        _mm256_shuffle_epi8(Table(kByNext), _mm256_and_si256(_mm256_srli_epi16(cur, 4), nibble)));
    // A byte two after a three- or four-byte lead, or three after a
    // four-byte one, must continue it.
    const __m256i must = _mm256_or_si256(_mm256_subs_epu8(Load32(p - 2), Bytes<int8_t(0xDF)>()),
                                         _mm256_subs_epu8(Load32(p - 3), Bytes<int8_t(0xEF)>()));
    return _mm256_xor_si256(
        found, _mm256_and_si256(_mm256_cmpgt_epi8(must, _mm256_setzero_si256()), Bytes<int8_t(kTwoConts)>()));
}

// The 16 lanes of one half of a block of legal text (bytes p - 1 to p + 17
// readable), as DecodeLanes gives them for the lanes a block takes.
template <bool kThree, bool kFour>
DUVURO_AVX2 inline __m256i LegalLanes(const unsigned char* p)
{
    const __m256i x0 = _mm256_cvtepu8_epi16(Load16(p));
    const __m256i x1 = _mm256_cvtepu8_epi16(Load16(p + 1));
    const __m256i six = Units<0x3F>();
    // Two bytes: 110xxxxx 10yyyyyy; with a third, the two-byte value moves
    // up by six (the lead's fourth bit, zero for E0-EF, falls off).
    const __m256i v2 =
        _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(x0, Units<0x1F>()), 6), _mm256_and_si256(x1, six));
    __m256i v = _mm256_blendv_epi8(x0, v2, _mm256_cmpgt_epi16(x0, Units<0x7F>()));
    if (!kThree && !kFour)
        return v;
    const __m256i x2 = _mm256_cvtepu8_epi16(Load16(p + 2));
    const __m256i v3 = _mm256_or_si256(_mm256_slli_epi16(v2, 6), _mm256_and_si256(x2, six));
    v = _mm256_blendv_epi8(v, v3, _mm256_cmpgt_epi16(x0, Units<0xDF>()));
    if (!kFour)
        return v;
    // A four-byte lead's lane: 0xD7C0 + (c >> 10), from the two-byte value
    // of its first two bytes (which holds 0x400 from the lead) and the
    // third byte's top bits; the lane after it: 0xDC00 + (c & 0x3FF), the
    // low ten bits of that lane's three-byte value.
    const __m256i high = _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(v2, 2), Units<short(0xC7C0)>()),
                                          _mm256_srli_epi16(_mm256_and_si256(x2, Units<0x30>()), 4));
    v = _mm256_blendv_epi8(v, high, _mm256_cmpgt_epi16(x0, Units<0xEF>()));
    const __m256i before = _mm256_cvtepu8_epi16(Load16(p - 1));
    const __m256i low = _mm256_or_si256(_mm256_and_si256(v3, Units<0x3FF>()), Units<short(0xDC00)>());
    return _mm256_blendv_epi8(v, low, _mm256_cmpgt_epi16(before, Units<0xEF>()));
}

template <bool kThree, bool kFour>
DUVURO_AVX2 inline void LegalBoth(const unsigned char* s, __m256i* units)
{
    units[0] = LegalLanes<kThree, kFour>(s);
    units[1] = LegalLanes<kThree, kFour>(s + 16);
}

// The continuation bytes at s (three readable) that continue a character
// before s, in checked text.
inline unsigned LeadingContinuations(const unsigned char* s)
{
    unsigned k = 0;
    while (k < 3 && (s[k] & 0xC0) == 0x80)
        ++k;
    return k;
}

// Units staged before they go to the target in one copy: the steps write
// whole vectors, and nothing may land past the output.
constexpr size_t kStageUnits = 512;

// Sends what the steps staged to the target.
template <typename Unit>
inline void SendStaged(Unit*& t, const Unit* stage, size_t& staged)
{
    std::memcpy(t, stage, staged * sizeof(Unit));
    t += staged;
    staged = 0;
}

// One step of UTF-16 encoding of the 16 units u: the characters before the
// first unpaired surrogate (or a high one in the last lane), each as its
// one to four bytes (eightBit: U+0000-U+00FF as one byte), into t (room
// for 64 bytes, whole vectors written). Returns the units taken (0: none);
// the bytes in *bytes.
template <bool eightBit>
DUVURO_AVX2 inline size_t EncodeStep(__m256i u, unsigned char* t, size_t* bytes)
{
    const __m256i z = _mm256_setzero_si256();
    const __m256i tenBits = Units<short(0xFC00)>();
    const __m256i highSurrogate = _mm256_cmpeq_epi16(_mm256_and_si256(u, tenBits), Units<short(0xD800)>());
    const __m256i lowSurrogate = _mm256_cmpeq_epi16(_mm256_and_si256(u, tenBits), Units<short(0xDC00)>());
    const uint32_t H = uint32_t(_mm256_movemask_epi8(highSurrogate));
    const uint32_t L = uint32_t(_mm256_movemask_epi8(lowSurrogate));
    // Two mask bits a unit. A pair is a high surrogate with a low one in
    // the next lane; anything else with a surrogate ends the step, a high
    // surrogate in the last lane too (the block has no next lane).
    const uint32_t unpaired = (H & ~(L >> 2)) | (L & ~(H << 2));
    const unsigned lim = unsigned(__builtin_ctzll(uint64_t(unpaired) | (1ull << 32))) / 2;
    if (lim == 0)
        return 0;
    const __m256i one = _mm256_cmpeq_epi16(_mm256_and_si256(u, Units<short(eightBit ? 0xFF00 : 0xFF80)>()), z);
    const __m256i two = _mm256_cmpeq_epi16(_mm256_and_si256(u, Units<short(0xF800)>()), z);
    const __m256i six = Units<0x3F>();
    const __m256i mark = Units<0x80>();
    // Each lane's bytes: b0 b1 b2. A pair's four bytes go two to each of
    // its lanes: F0 | c >> 18 and 80 | (c >> 12) & 3F from the high
    // surrogate alone (h + 0x40 - 0xD800 is (c - 0x10000) >> 10 plus 0x40),
    // 80 | (c >> 6) & 3F and 80 | c & 3F from the low one and the last two
    // bits of the high one, in the lane before.
    const __m256i before = _mm256_alignr_epi8(u, _mm256_permute2x128_si256(u, u, 0x08), 14);
    const __m256i shifted = _mm256_add_epi16(u, Units<0x2840>()); // h - 0xD7C0
    const __m256i lead2 = _mm256_or_si256(Units<0xC0>(), _mm256_srli_epi16(u, 6));
    const __m256i lead3 = _mm256_or_si256(Units<0xE0>(), _mm256_srli_epi16(u, 12));
    const __m256i pairFirst = _mm256_or_si256(Units<0xF0>(), _mm256_srli_epi16(shifted, 8));
    const __m256i pairThird =
        _mm256_or_si256(_mm256_or_si256(mark, _mm256_slli_epi16(_mm256_and_si256(before, Units<3>()), 4)),
                        _mm256_and_si256(_mm256_srli_epi16(u, 6), Units<0x0F>()));
    __m256i b0 = _mm256_blendv_epi8(lead3, lead2, two);
    b0 = _mm256_blendv_epi8(b0, u, one);
    b0 = _mm256_blendv_epi8(b0, pairFirst, highSurrogate);
    b0 = _mm256_blendv_epi8(b0, pairThird, lowSurrogate);
    const __m256i rest = _mm256_blendv_epi8(_mm256_srli_epi16(u, 6), u, _mm256_or_si256(two, lowSurrogate));
    const __m256i b1 = _mm256_or_si256(
        mark, _mm256_and_si256(_mm256_blendv_epi8(rest, _mm256_srli_epi16(shifted, 2), highSurrogate), six));
    const __m256i b2 = _mm256_or_si256(mark, _mm256_and_si256(u, six));
    const __m256i lowBytes = _mm256_or_si256(b0, _mm256_slli_epi16(b1, 8));
    // Words (b0 b1 b2 0): units 0-3 and 8-11, then 4-7 and 12-15.
    const __m256i wordsA = _mm256_unpacklo_epi16(lowBytes, b2);
    const __m256i wordsB = _mm256_unpackhi_epi16(lowBytes, b2);
    // Two bits a unit: bytes less one (a surrogate's lane takes two), 3
    // (no bytes) from the step's end on.
    const uint32_t moreThanOne = ~uint32_t(_mm256_movemask_epi8(one));
    const uint32_t three = ~(uint32_t(_mm256_movemask_epi8(two)) | H | L);
    const uint32_t beyond = lim >= 16 ? 0u : ~((1u << (2 * lim)) - 1);
    const uint32_t fields = ((((moreThanOne ^ three) & 0x55555555u) | (three & 0xAAAAAAAAu)) & ~beyond) | beyond;
    const unsigned i0 = fields & 0xFFu, i1 = (fields >> 8) & 0xFFu, i2 = (fields >> 16) & 0xFFu, i3 = fields >> 24;
    const __m256i shuffleA =
        _mm256_inserti128_si256(_mm256_castsi128_si256(Load16(kWords.shuffle[i0])), Load16(kWords.shuffle[i2]), 1);
    const __m256i shuffleB =
        _mm256_inserti128_si256(_mm256_castsi128_si256(Load16(kWords.shuffle[i1])), Load16(kWords.shuffle[i3]), 1);
    const __m256i joinedA = _mm256_shuffle_epi8(wordsA, shuffleA);
    const __m256i joinedB = _mm256_shuffle_epi8(wordsB, shuffleB);
    const size_t at1 = kWords.length[i0];
    const size_t at2 = at1 + kWords.length[i1];
    const size_t at3 = at2 + kWords.length[i2];
    const size_t total = at3 + kWords.length[i3];
    // Each group goes out as 16 bytes, into the run's staging area.
    Store16(t, _mm256_castsi256_si128(joinedA));
    Store16(t + at1, _mm256_castsi256_si128(joinedB));
    Store16(t + at2, _mm256_extracti128_si256(joinedA, 1));
    Store16(t + at3, _mm256_extracti128_si256(joinedB, 1));
    *bytes = total;
    return lim;
}

// One step of UTF-16 encoding of 16 units below U+0800, each as its one
// or two bytes (eightBit: U+0000-U+00FF as one byte), into t (room for 32
// bytes, whole vectors written); returns the bytes.
template <bool eightBit>
DUVURO_AVX2 inline size_t EncodeNarrowStep(__m256i u, unsigned char* t)
{
    const __m256i one =
        _mm256_cmpeq_epi16(_mm256_and_si256(u, Units<short(eightBit ? 0xFF00 : 0xFF80)>()), _mm256_setzero_si256());
    const __m256i lead = _mm256_or_si256(Units<0xC0>(), _mm256_srli_epi16(u, 6));
    const __m256i cont = _mm256_or_si256(Units<0x80>(), _mm256_and_si256(u, Units<0x3F>()));
    const __m256i words = _mm256_blendv_epi8(_mm256_or_si256(lead, _mm256_slli_epi16(cont, 8)), u, one);
    const unsigned m =
        unsigned(_mm_movemask_epi8(_mm_packs_epi16(_mm256_castsi256_si128(one), _mm256_extracti128_si256(one, 1))));
    const unsigned m0 = m & 0xFFu, m1 = m >> 8;
    const __m256i shuffle =
        _mm256_inserti128_si256(_mm256_castsi128_si256(Load16(kPairs.shuffle[m0])), Load16(kPairs.shuffle[m1]), 1);
    const __m256i joined = _mm256_shuffle_epi8(words, shuffle);
    const size_t n0 = kPairs.length[m0];
    Store16(t, _mm256_castsi256_si128(joined));
    Store16(t + n0, _mm256_extracti128_si256(joined, 1));
    return n0 + kPairs.length[m1];
}

constexpr size_t kStageBytes = 1024;

template <bool eightBit>
DUVURO_AVX2 bool EncodeRun(const GWCHAR** source, const GWCHAR* end, unsigned char** target, unsigned char* tLimit)
{
    const GWCHAR* s = *source;
    unsigned char* t = *target;
    alignas(32) unsigned char stage[kStageBytes + 96];
    size_t staged = 0;
    const __m256i asciiMask = _mm256_set1_epi16(short(0xFF80));
    while (size_t(end - s) >= 16 && t + staged <= tLimit) {
        const __m256i u = Load32(s);
        if (size_t(end - s) >= 32) {
            const __m256i w = Load32(s + 16);
            if (_mm256_testz_si256(_mm256_or_si256(u, w), asciiMask)) {
                SendStaged(t, stage, staged);
                // packus works within each half: put the quarters in order.
                Store32(t, _mm256_permute4x64_epi64(_mm256_packus_epi16(u, w), 0xD8));
                s += 32;
                t += 32;
                continue;
            }
        }
        if (_mm256_testz_si256(u, Units<short(0xF800)>())) {
            // Latin, Greek, Cyrillic, Hebrew, Arabic: no unit takes three
            // bytes, and none is a surrogate.
            staged += EncodeNarrowStep<eightBit>(u, stage + staged);
            s += 16;
        } else {
            size_t bytes = 0;
            const size_t used = EncodeStep<eightBit>(u, stage + staged, &bytes);
            staged += bytes;
            s += used;
            if (used < 16) {
                // A pair the block cut is encoded here, so that it does not end
                // the run; a lone surrogate does.
                if (size_t(end - s) < 2)
                    break;
                const char32_t high = s[0], low = s[1];
                if (high < 0xD800 || high > 0xDBFF || low < 0xDC00 || low > 0xDFFF)
                    break;
                const char32_t c = ((high - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
                unsigned char* o = stage + staged;
                o[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
                o[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
                o[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
                o[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
                staged += 4;
                s += 2;
            }
        }
        if (staged >= kStageBytes)
            SendStaged(t, stage, staged);
    }
    SendStaged(t, stage, staged);
    const bool moved = s != *source;
    *source = s;
    *target = t;
    return moved;
}

} // namespace

namespace duvuro {
namespace detail {

bool Avx2Supported()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

DUVURO_AVX2 bool Avx2DecodeUtf8Run(const unsigned char** source, const unsigned char* end, GWCHAR** target,
                                   GWCHAR* tLimit)
{
    const unsigned char* s = *source;
    GWCHAR* t = *target;
    alignas(32) GWCHAR stage[kStageUnits + 48];
    size_t staged = 0;
    // What is known of the bytes at s. The blocks are 32 bytes apart
    // whatever their characters, so that each block's loads wait for
    // nothing; the bytes at s may continue the last character decoded.
    enum class Front {
        Unread,    // the run's start: the bytes before s are not the run's
        Unchecked, // after a block checked byte by byte (carry counts the bytes at s its last character claims) or an
                   // ASCII one
        Checked,   // after a block whose window reached three bytes past it: s to s + 2 keep every rule
    };
    Front front = Front::Unread;
    unsigned carry = 0;
    while (size_t(end - s) >= 48 && t + staged <= tLimit) {
        const __m256i b = Load32(s);
        const uint32_t high = uint32_t(_mm256_movemask_epi8(b));
        if (high == 0) {
            SendStaged(t, stage, staged);
            Store32(t, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(b)));
            Store32(t + 16, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(b, 1)));
            s += 32;
            t += 32;
            front = Front::Unchecked;
            carry = 0;
            continue;
        }
        if (front != Front::Unread) {
            // Legal text (the common case) is checked by whole windows; its
            // characters decode without masks of their own. A four-byte lead
            // in the last byte, whose pair would not fit the block's lanes,
            // and anything that breaks a rule go byte by byte.
            __m256i broken = BrokenRules(s + 3);
            if (front == Front::Unchecked)
                broken = _mm256_or_si256(broken, BrokenRules(s));
            const uint32_t four = uint32_t(_mm256_movemask_epi8(_mm256_cmpgt_epi8(b, Bytes<-17>()))) & high;
            if (_mm256_testz_si256(broken, broken) && !(four & 0x80000000u)) {
                const uint32_t cont = uint32_t(_mm256_movemask_epi8(_mm256_cmpgt_epi8(Bytes<-64>(), b)));
                const uint32_t take = ~cont | (four << 1);
                __m256i units[2];
                if (four)
                    LegalBoth<true, true>(s, units);
                else if (uint32_t(_mm256_movemask_epi8(_mm256_cmpgt_epi8(b, Bytes<-33>()))) & high)
                    LegalBoth<true, false>(s, units);
                else
                    LegalBoth<false, false>(s, units);
                const unsigned n = PutTaken(units[0], take & 0xFFFFu, stage + staged);
                staged += n + PutTaken(units[1], take >> 16, stage + staged + n);
                s += 32;
                front = Front::Checked;
                if (staged >= kStageUnits)
                    SendStaged(t, stage, staged);
                continue;
            }
            if (front == Front::Checked)
                carry = LeadingContinuations(s);
        }
        DecodedBlock d;
        DecodeBlock(s, b, carry, d);
        front = Front::Unchecked;
        if (d.first >= 32) {
            staged += PutBlock(d, d.take, stage + staged);
            carry = d.nextCarry;
            s += 32;
        } else {
            // The characters before the first byte that ends the run, then a
            // four-byte sequence there (a lead in the block's last byte), so
            // that it does not end the run; anything else does, at a
            // character's start.
            staged += PutBlock(d, d.take & ((1u << d.first) - 1), stage + staged);
            s += d.first;
            carry = 0;
            if (!PutFourBytes(s, stage + staged))
                break;
            staged += 2;
            s += 4;
        }
        if (staged >= kStageUnits)
            SendStaged(t, stage, staged);
    }
    SendStaged(t, stage, staged);
    // A run ends at a character's start: the bytes a whole block left to
    // carry were checked with it and belong to a character decoded.
    if (front == Front::Checked)
        carry = LeadingContinuations(s);
    s += carry;
    const bool moved = s != *source;
    *source = s;
    *target = t;
    return moved;
}

bool Avx2EncodeUtf16Run(const GWCHAR** source, const GWCHAR* end, unsigned char** target, unsigned char* tLimit,
                        bool eightBit)
{
    return eightBit ? EncodeRun<true>(source, end, target, tLimit) : EncodeRun<false>(source, end, target, tLimit);
}

} // namespace detail
} // namespace duvuro

#endif
