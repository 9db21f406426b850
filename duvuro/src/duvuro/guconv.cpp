// The converter engine, its wrappers and the ANSI entry points.
#include "duvuro/guconv.h"

#include <atomic>
#include <climits>
#include <cstring>

#include "duvuro/guvariable.h"
#include "duvuro/os/guos.h"

// ---- tables ------------------------------------------------------------------------

const unsigned char GuTrailingBytesForUTF8[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5,
};

const unsigned int GuOffsetsFromUTF8[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                           0x03C82080u, 0xFA082080u, 0x82082080u};

const unsigned char GuFirstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

bool GuIsLegalUTF8(const unsigned char* source, int length)
{
    if (length < 1 || length > 4)
        return false;
    // Every byte after the second is a plain continuation byte.
    for (int i = 2; i < length; ++i)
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
            if (second > 0x9F)
                return false;
            break;
        case 0xF0: // overlong four-byte forms
            if (second < 0x90)
                return false;
            break;
        case 0xF4: // beyond U+10FFFF
            if (second > 0x8F)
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

// ---- engine ----------------------------------------------------------------------------

namespace {

constexpr char32_t kReplacement = 0xFFFD;

inline bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
inline bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Decodes the legal sequence of trailing+1 bytes at s.
inline char32_t DecodeSequence(const unsigned char* s, unsigned trailing)
{
    char32_t c = 0;
    for (unsigned i = 0; i <= trailing; ++i) {
        if (i)
            c <<= 6;
        c += s[i];
    }
    return c - GuOffsetsFromUTF8[trailing];
}

// The UTF-8 form of c (at most 4 bytes); a value beyond U+10FFFF is written
// as U+FFFD.
inline int EncodeUtf8(char32_t c, unsigned char* out)
{
    int n;
    if (c < 0x80)
        n = 1;
    else if (c < 0x800)
        n = 2;
    else if (c < 0x10000)
        n = 3;
    else if (c <= 0x10FFFF)
        n = 4;
    else {
        c = kReplacement;
        n = 3;
    }
    for (int i = n - 1; i > 0; --i) {
        out[i] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        c >>= 6;
    }
    out[0] = static_cast<unsigned char>(c | GuFirstByteMark[n]);
    return n;
}

// UTF-16 to 8-bit text or to UTF-8; eightBit selects the 8-bit output rule,
// under which the "C" locale's wide-to-multibyte step turns U+0000-U+00FF
// into the byte of the same value and refuses everything else.
int UTF16ToBytes(const GWCHAR** source, const GWCHAR* sourceEnd, char** target, char* targetEnd, int mode,
                 bool eightBit)
{
    const GWCHAR* s = *source;
    char* t = target ? *target : nullptr;
    size_t counted = 0;
    int result = GuConversionOK;
    while (s < sourceEnd) {
        const GWCHAR* start = s;
        char32_t c = *s++;
        if (IsHighSurrogate(c)) {
            if (s >= sourceEnd) {
                s = start;
                result = GuSourceExhausted;
                break;
            }
            const char32_t low = *s;
            if (IsLowSurrogate(low)) {
                c = ((c - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
                ++s;
            } else if (mode == GuStrictConversion) {
                s = start;
                result = GuSourceIllegal;
                break;
            }
        } else if (IsLowSurrogate(c) && mode == GuStrictConversion) {
            s = start;
            result = GuSourceIllegal;
            break;
        }
        unsigned char bytes[8];
        int n;
        if (eightBit && c <= 0xFF) {
            bytes[0] = static_cast<unsigned char>(c);
            n = 1;
        } else {
            n = EncodeUtf8(c, bytes);
        }
        if (!t) {
            counted += size_t(n);
            continue;
        }
        if (targetEnd - t < n) {
            s = start;
            result = GuTargetExhausted;
            break;
        }
        std::memcpy(t, bytes, size_t(n));
        t += n;
    }
    *source = s;
    if (!t)
        return int(counted);
    *target = t;
    return result;
}

} // namespace

int GuConvertAnsiToUTF16(const char** source, const char* sourceEnd, GWCHAR** target, GWCHAR* targetEnd, int mode)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(*source);
    const unsigned char* end = reinterpret_cast<const unsigned char*>(sourceEnd);
    GWCHAR* t = target ? *target : nullptr;
    size_t counted = 0;
    int result = GuConversionOK;
    if (t && targetEnd > t)
        std::memset(t, 0, size_t(targetEnd - t) * sizeof(GWCHAR));
    while (s < end) {
        const unsigned trailing = GuTrailingBytesForUTF8[*s];
        const size_t avail = size_t(end - s);
        char32_t c;
        size_t used;
        if (trailing < avail && GuIsLegalUTF8(s, int(trailing + 1))) {
            c = DecodeSequence(s, trailing);
            used = trailing + 1;
        } else if (trailing >= avail && GuIsLegalUTF8(s, int(avail))) {
            // A sequence that is legal so far but cut by the source end: the
            // caller may have more bytes to come.
            result = GuSourceExhausted;
            break;
        } else {
            // The "C" locale's multibyte-to-wide step: every byte is the
            // character of the same value, and none is refused.
            c = *s;
            used = 1;
        }
        if (c <= 0xFFFF) {
            if (IsSurrogate(c)) {
                if (mode == GuStrictConversion) {
                    result = GuSourceIllegal;
                    break;
                }
                c = kReplacement;
            }
            if (t) {
                if (t >= targetEnd) {
                    result = GuTargetExhausted;
                    break;
                }
                *t++ = GWCHAR(c);
            } else {
                ++counted;
            }
        } else {
            if (t) {
                if (targetEnd - t < 2) {
                    result = GuTargetExhausted;
                    break;
                }
                c -= 0x10000;
                *t++ = GWCHAR(0xD800 + (c >> 10));
                *t++ = GWCHAR(0xDC00 + (c & 0x3FF));
            } else {
                counted += 2;
            }
        }
        s += used;
        // Kept on purpose: a target filled by the last unit reports 2 even
        // when the source is done, so callers reserve one unit more.
        if (t && t == targetEnd) {
            result = GuTargetExhausted;
            break;
        }
    }
    *source = reinterpret_cast<const char*>(s);
    if (!t)
        return int(counted * 2);
    *target = t;
    return result;
}

int GuConvertUTF16ToUTF16(const GWCHAR** source, const GWCHAR* sourceEnd, GWCHAR** target, GWCHAR* targetEnd)
{
    const size_t have = sourceEnd > *source ? size_t(sourceEnd - *source) : 0;
    if (!target) {
        *source += have;
        return int(have * 2);
    }
    const size_t room = targetEnd > *target ? size_t(targetEnd - *target) : 0;
    const size_t n = have < room ? have : room;
    if (n)
        std::memmove(*target, *source, n * sizeof(GWCHAR));
    *source += n;
    *target += n;
    return n < have ? GuTargetExhausted : GuConversionOK;
}

int GuConvertUTF8ToUTF16(const char** source, const char* sourceEnd, GWCHAR** target, GWCHAR* targetEnd, int mode)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(*source);
    const unsigned char* end = reinterpret_cast<const unsigned char*>(sourceEnd);
    GWCHAR* t = target ? *target : nullptr;
    size_t counted = 0;
    int result = GuConversionOK;
    while (s < end) {
        const unsigned trailing = GuTrailingBytesForUTF8[*s];
        if (trailing >= size_t(end - s)) {
            result = GuSourceExhausted;
            break;
        }
        if (!GuIsLegalUTF8(s, int(trailing + 1))) {
            result = GuSourceIllegal;
            break;
        }
        char32_t c = DecodeSequence(s, trailing);
        unsigned units = c > 0xFFFF ? 2 : 1;
        if (IsSurrogate(c) || c > 0x10FFFF) {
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
            if (size_t(targetEnd - t) < units) {
                result = GuTargetExhausted;
                break;
            }
            if (units == 1) {
                *t++ = GWCHAR(c);
            } else {
                c -= 0x10000;
                *t++ = GWCHAR(0xD800 + (c >> 10));
                *t++ = GWCHAR(0xDC00 + (c & 0x3FF));
            }
        } else {
            counted += units;
        }
        s += trailing + 1;
    }
    *source = reinterpret_cast<const char*>(s);
    if (!t)
        return int(counted * 2);
    *target = t;
    return result;
}

int GuConvertUTF16ToAnsi(const GWCHAR** source, const GWCHAR* sourceEnd, char** target, char* targetEnd, int mode)
{
    return UTF16ToBytes(source, sourceEnd, target, targetEnd, mode, true);
}

int GuConvertUTF16ToUTF8(const GWCHAR** source, const GWCHAR* sourceEnd, char** target, char* targetEnd, int mode)
{
    return UTF16ToBytes(source, sourceEnd, target, targetEnd, mode, false);
}

// ---- wrappers ---------------------------------------------------------------------------

namespace {

inline bool Measured(size_t len) { return len == 0 || len == size_t(-1); }

// Units to the terminator, terminator included; 0 when an unpaired
// surrogate comes first.
size_t MeasureUTF16(const GWCHAR* s)
{
    size_t i = 0;
    for (;; ++i) {
        const GWCHAR c = s[i];
        if (c == 0)
            return i + 1;
        if (IsHighSurrogate(c)) {
            if (!IsLowSurrogate(s[i + 1]))
                return 0;
            ++i;
        } else if (IsLowSurrogate(c)) {
            return 0;
        }
    }
}

// Bytes before the terminator when all of them are legal UTF-8, else 0.
size_t MeasureLegalUTF8(const char* text)
{
    const size_t n = std::strlen(text);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < n;) {
        const unsigned len = GuTrailingBytesForUTF8[s[i]] + 1u;
        if (len > n - i || !GuIsLegalUTF8(s + i, int(len)))
            return 0;
        i += len;
    }
    return n;
}

template <typename Src, typename Dst>
int RunWrapper(int (*member)(const Src**, const Src*, Dst**, Dst*, int), const Src* source, size_t n, Dst* target,
               size_t room)
{
    const Src* s = source;
    if (!target)
        return member(&s, source + n, nullptr, nullptr, GuLenientConversion);
    std::memset(target, 0, room * sizeof(Dst));
    Dst* t = target;
    if (member(&s, source + n, &t, target + room, GuLenientConversion) != GuConversionOK)
        return 0;
    return int(t - target);
}

} // namespace

int GuAnsiToUTF16(const char* source, size_t sourceLen, GWCHAR* target, size_t targetUnits)
{
    if (!source)
        return 0;
    const size_t n = Measured(sourceLen) ? std::strlen(source) + 1 : sourceLen;
    if (!target && targetUnits)
        return 0;
    return RunWrapper(GuConvertAnsiToUTF16, source, n, targetUnits ? target : nullptr, targetUnits);
}

int GuUTF8ToUTF16(const char* source, size_t sourceLen, GWCHAR* target, size_t targetUnits)
{
    if (!source)
        return 0;
    const size_t n = Measured(sourceLen) ? MeasureLegalUTF8(source) : sourceLen;
    if (n == 0 || (!target && targetUnits))
        return 0;
    return RunWrapper(GuConvertUTF8ToUTF16, source, n, targetUnits ? target : nullptr, targetUnits);
}

int GuUTF16ToAnsi(const GWCHAR* source, size_t sourceLen, char* target, size_t targetBytes)
{
    if (!source)
        return 0;
    const size_t n = Measured(sourceLen) ? MeasureUTF16(source) : sourceLen;
    if (n == 0)
        return 0;
    return RunWrapper(GuConvertUTF16ToAnsi, source, n, target, targetBytes);
}

int GuUTF16ToUTF8(const GWCHAR* source, size_t sourceLen, char* target, size_t targetBytes)
{
    if (!source)
        return 0;
    const size_t n = Measured(sourceLen) ? MeasureUTF16(source) : sourceLen;
    if (n == 0)
        return 0;
    return RunWrapper(GuConvertUTF16ToUTF8, source, n, target, targetBytes);
}

// ---- cached switches and the ANSI entry points ---------------------------------------------

namespace {

// -1 until first read, then 0 or 1 for the rest of the run. Every thread
// computes the same value, so a race only repeats the read.
std::atomic<int> g_utf8CodePage{-1};
std::atomic<int> g_systemConversion{-1};

bool ReadSwitch(std::atomic<int>& slot, const GWCHAR* name, bool negate)
{
    int v = slot.load(std::memory_order_relaxed);
    if (v < 0) {
        v = (GuVariableGetBoolean(name, false) != negate) ? 1 : 0;
        slot.store(v, std::memory_order_relaxed);
    }
    return v != 0;
}

bool UseUtf8CodePage() { return ReadSwitch(g_utf8CodePage, u"GU_UTF8CODEPAGE_ENABLE", false); }

int ClampToInt(size_t n) { return n > size_t(INT_MAX) ? INT_MAX : int(n); }

} // namespace

bool GuUseSystemConversion()
{
    UseUtf8CodePage();
    return ReadSwitch(g_systemConversion, u"GU_STRCONVINTERNAL_ENABLE", true);
}

int GuAnsiToUnicodeConv(const char* text, size_t len, GWCHAR* out, size_t outUnits)
{
    if (GuUseSystemConversion()) {
        const unsigned page = UseUtf8CodePage() ? duvuro::os::CodePageUtf8 : duvuro::os::CodePageAnsi;
        return duvuro::os::MultiToWide(page, text, -1, out, out ? ClampToInt(outUnits) : 0);
    }
    if (!out)
        outUnits = 0;
    return UseUtf8CodePage() ? GuUTF8ToUTF16(text, len, out, outUnits) : GuAnsiToUTF16(text, len, out, outUnits);
}

int GuUnicodeToAnsiConv(const GWCHAR* text, size_t len, char* out, size_t outBytes)
{
    if (GuUseSystemConversion()) {
        const unsigned page = UseUtf8CodePage() ? duvuro::os::CodePageUtf8 : duvuro::os::CodePageAnsi;
        return duvuro::os::WideToMulti(page, text, -1, out, out ? ClampToInt(outBytes) : 0);
    }
    if (!out)
        outBytes = 0;
    return UseUtf8CodePage() ? GuUTF16ToUTF8(text, len, out, outBytes) : GuUTF16ToAnsi(text, len, out, outBytes);
}
