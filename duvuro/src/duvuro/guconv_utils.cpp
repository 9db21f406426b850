// Multi-byte and wide stepping, the legality tests of whole texts,
// byte-order marks and the text-kind sniffer.
#include "duvuro/guconv.h"

#include <cstdint>
#include <cstring>

#include "duvuro/detail/gutext.h"

namespace {

using duvuro::detail::IsHighSurrogate;
using duvuro::detail::IsLowSurrogate;

inline unsigned char Byte(const char* p) { return static_cast<unsigned char>(*p); }

// The step GuMultiByteInc takes: the announced length, one byte for a
// six-byte lead.
inline size_t Step(unsigned char lead)
{
    const size_t n = GuTrailingBytesForUTF8[lead] + 1u;
    return n == 6 ? 1 : n;
}

// Reads unit i of a text that need not be aligned.
template <typename Unit>
inline Unit UnitAt(const void* p, size_t i)
{
    Unit u;
    std::memcpy(&u, static_cast<const unsigned char*>(p) + i * sizeof(Unit), sizeof u);
    return u;
}

// The walk shared by the UTF-16 and UTF-32 tests. A bounded walk covers
// byteCount / sizeof(Unit) units; an unbounded one (byteCount 0) ends at a
// zero unit.
template <typename Unit>
bool LegalUnits(const void* p, size_t byteCount, bool strict, bool (*beyond)(unsigned))
{
    if (!p)
        return false;
    const bool bounded = byteCount != 0;
    const size_t count = byteCount / sizeof(Unit);
    bool seen = false;
    for (size_t i = 0; bounded ? i < count : true; ++i) {
        const unsigned u = UnitAt<Unit>(p, i);
        if (!bounded && u == 0)
            break;
        bool legal = !IsHighSurrogate(u) && !IsLowSurrogate(u) && !beyond(u);
        if (IsHighSurrogate(u)) {
            const bool more = bounded ? i + 1 < count : true;
            const unsigned next = more ? UnitAt<Unit>(p, i + 1) : 0;
            if (more && IsLowSurrogate(next)) {
                legal = true;
                ++i;
            }
        }
        if (!legal) {
            const bool last = bounded && i + 1 == count;
            if (strict || !bounded || !last)
                return false;
            break;
        }
        seen = true;
    }
    return seen;
}

bool NothingBeyond(unsigned) { return false; }
bool BeyondUnicode(unsigned u) { return u > 0x10FFFF; }

// Every sequence of the n bytes at s is legal UTF-8 and none is a zero byte;
// a sequence cut by the end is taken as legal when cutByWindow says the text
// goes on beyond the bytes examined.
bool LooksUtf8(const unsigned char* s, size_t n, bool cutByWindow)
{
    for (size_t i = 0; i < n;) {
        if (s[i] == 0)
            return false;
        const size_t len = GuTrailingBytesForUTF8[s[i]] + 1u;
        if (len > n - i) {
            if (!cutByWindow)
                return false;
            for (size_t k = i + 1; k < n; ++k)
                if (s[k] == 0)
                    return false;
            return GuIsLegalUTF8(s + i, int(n - i));
        }
        if (!GuIsLegalUTF8(s + i, int(len)))
            return false;
        i += len;
    }
    return true;
}

} // namespace

// ---- stepping ---------------------------------------------------------------------------------

bool GuIsMultiByteLead(const char* p) { return p && Byte(p) < 0xFC; }

const char* GuMultiByteInc(const char* p) { return p ? p + Step(Byte(p)) : nullptr; }

size_t GuMultiByteLen(const char* p)
{
    if (!p)
        return 0;
    size_t count = 0;
    while (*p) {
        ++count;
        const size_t step = Step(Byte(p));
        size_t i = 1;
        while (i < step && p[i])
            ++i;
        p += i;
    }
    return count;
}

size_t GuMultiByteSize(const char* p)
{
    if (!p)
        return 0;
    const size_t n = std::strlen(p);
    return LooksUtf8(reinterpret_cast<const unsigned char*>(p), n, false) ? n : 0;
}

const GWCHAR* GuWideInc(const GWCHAR* p)
{
    if (!p)
        return nullptr;
    return (IsHighSurrogate(p[0]) && IsLowSurrogate(p[1])) ? p + 2 : p + 1;
}

size_t GuWideLen(const GWCHAR* p)
{
    if (!p)
        return 0;
    size_t count = 0;
    while (*p) {
        p = GuWideInc(p);
        ++count;
    }
    return count;
}

// ---- legality of whole texts --------------------------------------------------------------------

bool GuUTF8IsLegalSequence(const char* p, size_t len, bool strict)
{
    if (!p)
        return false;
    // A walk to the terminator is bounded by it, so that a step never reads
    // past the text.
    const size_t n = len ? len : std::strlen(p);
    size_t i = 0;
    while (i < n) {
        // Unlike GuMultiByteInc, a lead announcing five or six bytes steps
        // over itself alone.
        const size_t announced = GuTrailingBytesForUTF8[Byte(p + i)] + 1u;
        i += announced > 4 ? 1 : announced;
    }
    return i == n || !strict;
}

bool GuUTF16IsLegalSequence(const void* p, size_t byteCount, bool strict)
{
    return LegalUnits<uint16_t>(p, byteCount, strict, NothingBeyond);
}

bool GuUTF32IsLegalSequence(const unsigned* p, size_t byteCount, bool strict)
{
    // A value above U+10FFFF is no character: without this test the bytes of
    // almost any UTF-16 or 8-bit text would pass as UTF-32.
    return LegalUnits<uint32_t>(p, byteCount, strict, BeyondUnicode);
}

// ---- byte-order marks ------------------------------------------------------------------------------

int GuDetectBom(const unsigned char* data, size_t size, size_t* bomLength)
{
    if (bomLength)
        *bomLength = 0;
    if (!data)
        return GuEncodingNone;
    int code = GuEncodingNone;
    size_t length = 0;
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        code = GuEncodingUTF8;
        length = 3;
    } else if (size >= 4 && data[0] == 0xFF && data[1] == 0xFE && data[2] == 0 && data[3] == 0) {
        code = GuEncodingUTF32LE;
        length = 4;
    } else if (size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0xFE && data[3] == 0xFF) {
        code = GuEncodingUTF32BE;
        length = 4;
    } else if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        code = GuEncodingUTF16LE;
        length = 2;
    } else if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
        code = GuEncodingUTF16BE;
        length = 2;
    }
    if (bomLength)
        *bomLength = length;
    return code;
}

const void* GuStringSkipBOM(unsigned flags, const void* p)
{
    if (!p)
        return nullptr;
    const unsigned char* b = static_cast<const unsigned char*>(p);
    if ((flags & (GuTextUTF8 | GuTextUTF16 | GuTextUTF32)) == GuTextUTF8)
        return b + 3;
    if (flags & GuTextUTF16)
        return b + 2;
    if (flags & GuTextUTF32)
        return b + 4;
    return p;
}

// ---- the sniffer -------------------------------------------------------------------------------------

constexpr size_t kExamined = 256;

bool GuStringIsUnicode(const void* data, int byteCount, int* flags)
{
    const int selected = flags ? *flags : 0xFF;
    if (!data || byteCount < 2) {
        if (flags)
            *flags = GuTextTooShort;
        return false;
    }
    const unsigned char* s = static_cast<const unsigned char*>(data);
    const size_t count = size_t(byteCount);
    const size_t n = count < kExamined ? count : kExamined;
    int found = (count & 1) ? GuTextOddCount : 0;

    bool mark = false;
    if (selected & GuTextBom) {
        switch (GuDetectBom(s, n, nullptr)) {
        case GuEncodingUTF8:
            found |= GuTextUTF8 | GuTextBom;
            mark = true;
            break;
        case GuEncodingUTF16LE:
            found |= GuTextUTF16 | GuTextBom;
            mark = true;
            break;
        case GuEncodingUTF16BE:
            found |= GuTextUTF16 | GuTextBom | GuTextBigEndianBom;
            mark = true;
            break;
        case GuEncodingUTF32LE:
            found |= GuTextUTF32 | GuTextBom;
            mark = true;
            break;
        case GuEncodingUTF32BE:
            found |= GuTextUTF32 | GuTextBom | GuTextBigEndianBom;
            mark = true;
            break;
        default:
            break;
        }
    }

    if (selected & (GuTextMostlyBelow256 | GuTextZeroUnit)) {
        const size_t units = n / 2;
        size_t below = 0;
        bool zero = false;
        for (size_t i = 0; i < units; ++i) {
            const uint16_t u = UnitAt<uint16_t>(s, i);
            below += u < 256;
            zero = zero || u == 0;
        }
        if ((selected & GuTextMostlyBelow256) && below * 2 > units)
            found |= GuTextMostlyBelow256;
        if ((selected & GuTextZeroUnit) && zero)
            found |= GuTextZeroUnit;
    }

    if (!mark && (selected & 0x3F)) {
        const int kinds = GuTextUTF8 | GuTextUTF16 | GuTextUTF32;
        if ((selected & GuTextUTF8) && LooksUtf8(s, n, count > n))
            found |= GuTextUTF8;
        if ((selected & GuTextUTF32) && !(found & kinds) &&
            GuUTF32IsLegalSequence(reinterpret_cast<const unsigned*>(s), n, false))
            found |= GuTextUTF32;
        if ((selected & GuTextUTF16) && !(found & kinds) && GuUTF16IsLegalSequence(s, n, false))
            found |= GuTextUTF16;
    }

    found &= selected;
    if (flags)
        *flags = found;
    return !(found & (GuTextOddCount | GuTextTooShort)) && (found & 0x7F) != 0;
}
