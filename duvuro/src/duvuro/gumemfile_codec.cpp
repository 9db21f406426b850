// The memory file's text codec: the converter engine's members chosen by
// encoding and width, with the repairs around them that whole files need.
#include <algorithm>
#include <cstring>

#include "duvuro/detail/gumemfile_codec.h"
#include "duvuro/guconv.h"

namespace duvuro {
namespace detail {

namespace {

enum Form : int { FormAnsi = 0x01, FormUTF8 = 0x02, FormUTF16 = 0x03, FormUTF32 = 0x04 };
constexpr int kFormMask = 0x0F;
constexpr int kOrderMask = 0xF0;
constexpr int kBigEndian = 0x20;

inline int FormOf(int encoding) { return encoding & kFormMask; }
inline bool IsBigEndian(int encoding) { return (encoding & kOrderMask) == kBigEndian; }

// Reverses each unit of n bytes in place, as bytes (no unit type aliases
// the content).
void SwapUnits(unsigned char* p, size_t n, size_t unit)
{
    for (size_t i = 0; i + unit <= n; i += unit)
        for (size_t a = i, b = i + unit - 1; a < b; ++a, --b) {
            const unsigned char t = p[a];
            p[a] = p[b];
            p[b] = t;
        }
}

// The end of a range cut down to whole units from its start.
template <class P>
inline P WholeUnits(P begin, P end, size_t unit)
{
    return begin + size_t(end - begin) / unit * unit;
}

// Runs one member of the engine on byte cursors reinterpreted as its unit
// types; the cursors come back as bytes.
template <class S, class T, class F>
int Run(F convert, unsigned char** src, unsigned char* srcEnd, unsigned char** dst, unsigned char* dstEnd)
{
    const S* s = reinterpret_cast<const S*>(*src);
    T* t = reinterpret_cast<T*>(*dst);
    const int r = convert(&s, reinterpret_cast<const S*>(srcEnd), &t, reinterpret_cast<T*>(dstEnd));
    *src = reinterpret_cast<unsigned char*>(const_cast<S*>(s));
    *dst = reinterpret_cast<unsigned char*>(t);
    return r;
}

// UTF-16 and UTF-32 input: whole units only, big-endian ones swapped for the
// conversion and back afterwards, so that what is left over keeps the
// file's own bytes for the next piece.
template <class S, class T, class F>
int DecodeUnits(F convert, bool bigEndian, unsigned char** src, unsigned char* srcEnd, unsigned char** dst,
                unsigned char* dstEnd)
{
    unsigned char* const start = *src;
    unsigned char* const end = WholeUnits(start, srcEnd, sizeof(S));
    if (bigEndian)
        SwapUnits(start, size_t(end - start), sizeof(S));
    int r = Run<S, T>(convert, src, end, dst, WholeUnits(*dst, dstEnd, sizeof(T)));
    if (bigEndian)
        SwapUnits(start, size_t(end - start), sizeof(S));
    // A unit cut by the end of the piece waits for the next one.
    if (r == GuConversionOK && *src < srcEnd)
        r = GuSourceExhausted;
    return r;
}

// ANSI into UTF-16: legal UTF-8 decodes as UTF-8 and any other byte is
// the character of its value. For the legal UTF-8 that most text is, the
// engine's UTF-8 decoder gives the same characters as its 8-bit decoder,
// only faster (and without clearing the target first); the 8-bit decoder
// takes over where the UTF-8 decoder stops: an illegal sequence, one
// sequence's length at a time, and the piece's last bytes when the UTF-8
// decoder would wait for more (by the 8-bit rule they may be characters
// already: FF announces six bytes but is none). What the 8-bit decoder
// leaves cut by the piece's end waits for the next piece; at the end of
// the file its bytes are characters of their own.
int DecodeAnsiToWide(unsigned char** src, unsigned char* srcEnd, unsigned char** dst, unsigned char* dstEnd)
{
    for (;;) {
        int r = Run<char, char16_t>([](const char** s, const char* se, char16_t** t,
                                       char16_t* te) { return GuConvertUTF8ToUTF16(s, se, t, te, GuStrictConversion); },
                                    src, srcEnd, dst, dstEnd);
        if (r == GuConversionOK || r == GuTargetExhausted)
            return r;
        unsigned char* const stretchEnd =
            r == GuSourceExhausted ? srcEnd : std::min(srcEnd, *src + size_t(GuTrailingBytesForUTF8[**src]) + 1);
        r = Run<char, char16_t>([](const char** s, const char* se, char16_t** t,
                                   char16_t* te) { return GuConvertAnsiToUTF16(s, se, t, te, GuStrictConversion); },
                                src, stretchEnd, dst, std::min(dstEnd, *dst + 2 * size_t(stretchEnd - *src) + 2));
        // A full target is no fault when the stretch is done (the 8-bit
        // decoder reports the last unit filling it).
        if ((r == GuTargetExhausted && *src < stretchEnd) || r == GuSourceIllegal)
            return r;
        if (r == GuSourceExhausted && stretchEnd == srcEnd)
            return r;
        if (*src >= srcEnd)
            return GuConversionOK;
    }
}

} // namespace

int DecodeAndAppendBuffer(int encoding, bool narrowTarget, unsigned char** src, unsigned char* srcEnd,
                          unsigned char** dst, unsigned char* dstEnd)
{
    if (!src || !*src || !srcEnd || !dst || !*dst || !dstEnd)
        return GuSourceIllegal;
    const bool big = IsBigEndian(encoding);
    switch (FormOf(encoding)) {
    case FormUTF8:
        if (narrowTarget) {
            const int r = Run<char, char>(
                [](const char** s, const char* se, char** t, char* te) { return GuConvertUTF8ToAnsi(s, se, t, te); },
                src, srcEnd, dst, dstEnd);
            // The engine stops without a word at a sequence it cannot take;
            // the rest of the piece would be lost. A sequence cut by the end
            // waits for more bytes, any other stop is an illegal sequence.
            if (r != GuConversionOK || *src >= srcEnd)
                return r;
            return GuTrailingBytesForUTF8[**src] >= size_t(srcEnd - *src) ? GuSourceExhausted : GuSourceIllegal;
        }
        return Run<char, char16_t>([](const char** s, const char* se, char16_t** t,
                                      char16_t* te) { return GuConvertUTF8ToUTF16(s, se, t, te, GuStrictConversion); },
                                   src, srcEnd, dst, WholeUnits(*dst, dstEnd, sizeof(char16_t)));
    case FormUTF16:
        if (narrowTarget)
            return DecodeUnits<char16_t, char>(
                [](const char16_t** s, const char16_t* se, char** t, char* te) {
                    return GuConvertUTF16ToAnsi(s, se, t, te, GuStrictConversion);
                },
                big, src, srcEnd, dst, dstEnd);
        return DecodeUnits<char16_t, char16_t>([](const char16_t** s, const char16_t* se, char16_t** t,
                                                  char16_t* te) { return GuConvertUTF16ToUTF16(s, se, t, te); },
                                               big, src, srcEnd, dst, dstEnd);
    case FormUTF32:
        if (narrowTarget)
            return DecodeUnits<unsigned, char>(
                [](const unsigned** s, const unsigned* se, char** t, char* te) {
                    return GuConvertUTF32ToAnsi(s, se, t, te, GuStrictConversion);
                },
                big, src, srcEnd, dst, dstEnd);
        return DecodeUnits<unsigned, char16_t>(
            [](const unsigned** s, const unsigned* se, char16_t** t, char16_t* te) {
                return GuConvertUTF32ToUTF16(s, se, t, te, GuStrictConversion);
            },
            big, src, srcEnd, dst, dstEnd);
    default:
        if (narrowTarget)
            return Run<char, char>(
                [](const char** s, const char* se, char** t, char* te) { return GuConvertAnsiToAnsi(s, se, t, te); },
                src, srcEnd, dst, dstEnd);
        return DecodeAnsiToWide(src, srcEnd, dst, WholeUnits(*dst, dstEnd, sizeof(char16_t)));
    }
}

uint64_t DecodedBound(int encoding, bool narrowTarget, uint64_t n)
{
    // Every unit of input gives at most this much (a UTF-16 unit 3 bytes
    // of 8-bit text, a byte of UTF-8 or ANSI one UTF-16 unit); the sum is
    // kept from wrapping.
    const uint64_t kMax = UINT64_MAX / 4;
    if (n > kMax)
        return UINT64_MAX;
    switch (FormOf(encoding)) {
    case FormUTF8:
        return narrowTarget ? n : 2 * n;
    case FormUTF16:
        return narrowTarget ? n / 2 * 3 + 4 : n;
    case FormUTF32:
        return n;
    default:
        return narrowTarget ? n : 2 * n;
    }
}

namespace {

// A byte of narrow content that is no whole UTF-8 sequence is the
// character of its value (U+0080 to U+00FF); its encoded bytes, in the
// machine's unit order.
size_t EncodeStrayByte(int form, unsigned char b, unsigned char* out)
{
    switch (form) {
    case FormUTF8:
        if (b < 0x80) {
            out[0] = b;
            return 1;
        }
        out[0] = static_cast<unsigned char>(0xC0 | (b >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (b & 0x3F));
        return 2;
    case FormUTF16: {
        const char16_t u = b;
        std::memcpy(out, &u, sizeof u);
        return sizeof u;
    }
    case FormUTF32: {
        const unsigned u = b;
        std::memcpy(out, &u, sizeof u);
        return sizeof u;
    }
    default:
        out[0] = b;
        return 1;
    }
}

int EncodeNarrow(int form, const unsigned char** src, const unsigned char* srcEnd, unsigned char** dst,
                 unsigned char* dstEnd)
{
    const char* s = reinterpret_cast<const char*>(*src);
    const char* se = reinterpret_cast<const char*>(srcEnd);
    int r;
    switch (form) {
    case FormAnsi: {
        char* t = reinterpret_cast<char*>(*dst);
        r = GuConvertAnsiToAnsi(&s, se, &t, reinterpret_cast<char*>(dstEnd));
        *dst = reinterpret_cast<unsigned char*>(t);
        break;
    }
    case FormUTF8: {
        char* t = reinterpret_cast<char*>(*dst);
        r = GuConvertAnsiToUTF8(&s, se, &t, reinterpret_cast<char*>(dstEnd), GuStrictConversion);
        *dst = reinterpret_cast<unsigned char*>(t);
        break;
    }
    case FormUTF16: {
        char16_t* t = reinterpret_cast<char16_t*>(*dst);
        r = GuConvertAnsiToUTF16(&s, se, &t, reinterpret_cast<char16_t*>(WholeUnits(*dst, dstEnd, 2)),
                                 GuStrictConversion);
        *dst = reinterpret_cast<unsigned char*>(t);
        break;
    }
    case FormUTF32: {
        unsigned* t = reinterpret_cast<unsigned*>(*dst);
        r = GuConvertAnsiToUTF32(&s, se, &t, reinterpret_cast<unsigned*>(WholeUnits(*dst, dstEnd, 4)),
                                 GuStrictConversion);
        *dst = reinterpret_cast<unsigned char*>(t);
        break;
    }
    default:
        return GuSourceIllegal;
    }
    *src = reinterpret_cast<const unsigned char*>(s);
    return r;
}

int EncodeWide(int form, const unsigned char** src, const unsigned char* srcEnd, unsigned char** dst,
               unsigned char* dstEnd)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(*src);
    const char16_t* se = reinterpret_cast<const char16_t*>(WholeUnits(*src, srcEnd, 2));
    int r;
    switch (form) {
    case FormAnsi: {
        char* t = reinterpret_cast<char*>(*dst);
        r = GuConvertUTF16ToAnsi(&s, se, &t, reinterpret_cast<char*>(dstEnd), GuStrictConversion);
        *dst = reinterpret_cast<unsigned char*>(t);
        break;
    }
    case FormUTF8: {
        char* t = reinterpret_cast<char*>(*dst);
        r = GuConvertUTF16ToUTF8(&s, se, &t, reinterpret_cast<char*>(dstEnd), GuStrictConversion);
        *dst = reinterpret_cast<unsigned char*>(t);
        break;
    }
    case FormUTF16: {
        char16_t* t = reinterpret_cast<char16_t*>(*dst);
        r = GuConvertUTF16ToUTF16(&s, se, &t, reinterpret_cast<char16_t*>(WholeUnits(*dst, dstEnd, 2)));
        *dst = reinterpret_cast<unsigned char*>(t);
        break;
    }
    case FormUTF32: {
        unsigned* t = reinterpret_cast<unsigned*>(*dst);
        r = GuConvertUTF16ToUTF32(&s, se, &t, reinterpret_cast<unsigned*>(WholeUnits(*dst, dstEnd, 4)),
                                  GuStrictConversion);
        *dst = reinterpret_cast<unsigned char*>(t);
        break;
    }
    default:
        return GuSourceIllegal;
    }
    *src = reinterpret_cast<const unsigned char*>(s);
    if (r == GuConversionOK && *src < srcEnd)
        r = GuSourceExhausted; // an odd byte after the last whole unit
    return r;
}

} // namespace

int EncodeBuffer(int encoding, bool narrowSource, const unsigned char** src, const unsigned char* srcEnd,
                 unsigned char** dst, unsigned char* dstEnd, bool atEnd)
{
    if (!src || !*src || !srcEnd || !dst || !*dst || !dstEnd)
        return GuSourceIllegal;
    const int form = FormOf(encoding);
    unsigned char* const start = *dst;
    int r = narrowSource ? EncodeNarrow(form, src, srcEnd, dst, dstEnd) : EncodeWide(form, src, srcEnd, dst, dstEnd);
    // The 8-bit decoders report a target filled by the last unit as full,
    // even when the source is done.
    if (r == GuTargetExhausted && *src >= srcEnd)
        r = GuConversionOK;
    if (r == GuSourceExhausted && atEnd) {
        if (!narrowSource) {
            r = GuSourceIllegal;
        } else {
            // Nothing follows to complete the sequence: its bytes are
            // characters of their own.
            r = GuConversionOK;
            while (*src < srcEnd) {
                unsigned char bytes[4];
                const size_t n = EncodeStrayByte(form, **src, bytes);
                if (size_t(dstEnd - *dst) < n) {
                    r = GuTargetExhausted;
                    break;
                }
                std::memcpy(*dst, bytes, n);
                *dst += n;
                ++*src;
            }
        }
    }
    if ((r == GuConversionOK || r == GuTargetExhausted) && IsBigEndian(encoding)) {
        if (form == FormUTF16)
            SwapUnits(start, size_t(*dst - start), 2);
        else if (form == FormUTF32)
            SwapUnits(start, size_t(*dst - start), 4);
    }
    return r;
}

size_t MarkBytes(int encoding, unsigned char out[4])
{
    const bool big = IsBigEndian(encoding);
    switch (FormOf(encoding)) {
    case FormUTF8:
        out[0] = 0xEF;
        out[1] = 0xBB;
        out[2] = 0xBF;
        return 3;
    case FormUTF16:
        out[0] = big ? 0xFE : 0xFF;
        out[1] = big ? 0xFF : 0xFE;
        return 2;
    case FormUTF32:
        out[0] = big ? 0x00 : 0xFF;
        out[1] = big ? 0x00 : 0xFE;
        out[2] = big ? 0xFE : 0x00;
        out[3] = big ? 0xFF : 0x00;
        return 4;
    default:
        return 0;
    }
}

} // namespace detail
} // namespace duvuro
