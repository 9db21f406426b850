// GuString formatting: printf-style formats sized by the formatter's
// estimate, floating-point numbers in a fixed number of columns, numbers in
// a radix, and strings made from UTF-8, UTF-16 and UTF-32 bytes.
#include <cerrno>
#include <cstring>
#include <string>

#include "duvuro/guconv.h"
#include "duvuro/guformat.h"
#include "duvuro/gunumber.h"
#include "duvuro/gupagealloc.h"
#include "duvuro/gustring.h"

void GuString::Format(const GWCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void GuString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void GuString::FormatV(const GWCHAR* format, va_list args)
{
    if (!format) {
        Empty();
        return;
    }
    const int n = GuFormatEstimateW(format, args);
    if (n <= 0) {
        Empty();
        return;
    }
    const int capacity = CheckData()->capacity;
    // An argument may be this string's own text (s.Format(u"%s.bak", s)), and
    // formatting over it would read what is being written. The text is
    // therefore formatted into a fresh block of the size this string's own
    // would have had, which then replaces it.
    GuString fresh;
    const bool ready = n >= capacity ? fresh.AllocBuffer(n, AllocGrow) : fresh.AllocBuffer(capacity - 1, AllocExact);
    if (!ready) {
        Empty();
        return;
    }
    GWCHAR* buffer = fresh.GetUnicodeBuffer();
    int room = fresh.GetBufferSize();
    int written = GuVFormatW(buffer, size_t(room), format, args);
    // The estimate counts what a conversion usually writes, so a text may
    // come out longer (a wide field of %f, a long %a or %e): it is then
    // formatted again into a block that holds it, instead of being cut.
    if (written >= room && fresh.AllocBuffer(written, AllocGrow)) {
        buffer = fresh.GetUnicodeBuffer();
        room = fresh.GetBufferSize();
        written = GuVFormatW(buffer, size_t(room), format, args);
    }
    // When even that block could not be had the text was cut to the block:
    // the length is that of the text actually written.
    fresh.ReleaseBuffer(written > 0 && written < room ? size_t(written) : size_t(-1));
    Swap(fresh);
}

namespace {

// The narrow Format's first block: room for the typical log line.
constexpr size_t kNarrowLineRoom = 512;

} // namespace

void GuString::FormatV(const char* format, va_list args)
{
    // The string is left as it is until the formatted bytes are decoded, so
    // an argument may be its own text.
    if (!format) {
        Empty();
        return;
    }
    // The usual line fits the first block: formatted once, with no
    // estimate walk; a longer one is formatted again into a block of its
    // measured length. (The formatter copies the list, so args is unread.)
    GuPageAllocator* ring = GuGetStringConvAllocator();
    size_t room = kNarrowLineRoom;
    char* block = static_cast<char*>(ring->Allocate(room));
    if (!block) {
        Empty();
        return;
    }
    int written = GuVFormatA(block, room, format, args);
    if (written > 0 && size_t(written) >= room) {
        ring->Deallocate(block);
        room = size_t(written) + 1;
        block = static_cast<char*>(ring->Allocate(room));
        if (!block) {
            Empty();
            return;
        }
        written = GuVFormatA(block, room, format, args);
    }
    // The formatter's terminator is decoded with the text, so a final byte
    // that starts a sequence (a Latin-1 "caf\xE9") stays a character rather
    // than emptying the whole result.
    if (written > 0 && size_t(written) < room)
        InitContent(block, size_t(written) + 1);
    else
        Empty();
    ring->Deallocate(block);
}

// ---- floating-point columns ------------------------------------------------------------------------

namespace {

// Writes x right-aligned into exactly width (at least 2) characters.
void FloatColumns(float x, size_t width, char* out)
{
    if (x == 0) {
        std::memset(out, ' ', width - 2);
        out[width - 2] = '0';
        out[width - 1] = '.';
        return;
    }
    char fixed[128];
    GuFormatA(fixed, sizeof fixed, "%-48f", double(x));
    const char* digits = fixed[0] == '-' ? fixed + 1 : fixed;
    bool point = false;
    bool zeros = true;
    for (int i = 0; i < 6; ++i) {
        point = point || digits[i] == '.';
        zeros = zeros && (digits[i] == '0' || digits[i] == '.');
    }
    // The integer part with its sign.
    const char* dot = std::strchr(fixed, '.');
    size_t text = std::strlen(fixed);
    while (text > 0 && fixed[text - 1] == ' ')
        --text;
    const size_t integral = dot ? size_t(dot - fixed) : text;
    bool exponent = !point || zeros;
    // Mended: a width too narrow for the integer part would show another
    // number (12345.5 in 4 columns as 1234); the exponent form keeps the
    // magnitude. A cut fraction only loses precision and stays fixed.
    if (!exponent && integral > width)
        exponent = true;

    if (exponent) {
        char sci[128];
        GuFormatA(sci, sizeof sci, "%-48.6E", double(x));
        const char* e = std::strchr(sci, 'E');
        if (e) {
            std::string power = "E";
            const char* p = e + 1;
            if (*p == '-')
                power += '-';
            if (*p == '-' || *p == '+')
                ++p;
            while (*p == '0' && p[1] >= '0' && p[1] <= '9')
                ++p;
            while (*p >= '0' && *p <= '9')
                power += *p++;
            size_t mantissa = size_t(e - sci);
            while (mantissa > 0 && sci[mantissa - 1] == '0')
                --mantissa;
            if (power.size() >= width) {
                std::memcpy(out, power.data(), width);
                return;
            }
            const size_t take = mantissa < width - power.size() ? mantissa : width - power.size();
            const size_t pad = width - power.size() - take;
            std::memset(out, ' ', pad);
            std::memcpy(out + pad, sci, take);
            std::memcpy(out + pad + take, power.data(), power.size());
            return;
        }
        // Not a finite number: the runtime's text as the fixed form gives it.
    } else if (dot) {
        while (text > 0 && fixed[text - 1] == '0')
            --text;
    }
    const size_t take = text < width ? text : width;
    std::memset(out, ' ', width - take);
    std::memcpy(out + width - take, fixed, take);
}

} // namespace

void GuString::FormatFloat(char* out, float x, size_t width)
{
    if (!out || width < 2)
        return;
    FloatColumns(x, width, out);
}

void GuString::FormatFloat(GWCHAR* out, float x, size_t width)
{
    if (!out || width < 2)
        return;
    std::string narrow(width, ' ');
    FloatColumns(x, width, &narrow[0]);
    for (size_t i = 0; i < width; ++i)
        out[i] = GWCHAR(static_cast<unsigned char>(narrow[i]));
}

const GWCHAR* GuString::FormatFloat(float x, size_t width, bool dropPoint)
{
    if (width < 2) {
        Empty();
        return m_pchData;
    }
    GWCHAR* chars = GetBufferSetLength(width);
    if (!chars)
        return CheckData()->Data();
    FormatFloat(chars, x, width);
    TrimLeadingSpace();
    StringDataStr* h = CheckData();
    if (dropPoint && h->length > 0 && m_pchData[h->length - 1] == u'.')
        m_pchData[--h->length] = 0;
    return m_pchData;
}

// ---- numbers -----------------------------------------------------------------------------------------

namespace {

// A fixed text of a double with up to 1100 decimals: a sign, 309 integer
// digits, the point, the decimals and the terminator.
constexpr size_t kFixedTextRoom = 1 + 309 + 1 + duvuro::detail::kFixedTextMaxDecimals + 1;

} // namespace

template <class F>
const GWCHAR* GuString::FromFixed(F x, int decimals)
{
    CheckData();
    const int n = decimals < 0 ? duvuro::detail::ExactDecimals(x) : decimals;
    // The usual value: its text made once, narrow, then widened into the
    // block; the same text as the formatter's, without its two walks.
    char fixed[kFixedTextRoom];
    const size_t made = duvuro::detail::FixedText(double(x), n, fixed, sizeof fixed);
    if (made > 0) {
        const int length = int(made);
        if (length >= CheckData()->capacity && !AllocBuffer(length, AllocExact))
            return m_pchData; // no memory: the string stays as it was
        for (int i = 0; i < length; ++i)
            m_pchData[i] = GWCHAR(static_cast<unsigned char>(fixed[i]));
        SetLength(length);
        return m_pchData;
    }
    // Mended: the text is measured and held whole; a field of 127 units
    // gave the empty string for every value from 1e127 on.
    const int length = GuFormatW(nullptr, 0, u"%.*f", n, double(x));
    if (length <= 0) {
        Empty();
        return m_pchData;
    }
    if (length >= CheckData()->capacity && !AllocBuffer(length, AllocExact))
        return m_pchData; // no memory: the string stays as it was
    GuFormatW(m_pchData, size_t(CheckData()->capacity), u"%.*f", n, double(x));
    SetLength(length);
    return m_pchData;
}

const GWCHAR* GuString::FromDouble(double x, int decimals) { return FromFixed(x, decimals); }

const GWCHAR* GuString::FromFloat(float x, int decimals) { return FromFixed(x, decimals); }

const GWCHAR* GuString::FromReal(float x, int decimals) { return FromFixed(x, decimals); }

const GWCHAR* GuString::FromMagnitude(unsigned long long magnitude, bool negative, int radix)
{
    CheckData();
    if (radix == 0)
        radix = 10;
    if (radix < 0 || radix > 16) {
        errno = EINVAL;
        Empty();
        return m_pchData;
    }
    if (radix == 1) {
        if (magnitude != 0) {
            errno = ERANGE;
            Empty();
            return m_pchData;
        }
        radix = 10;
    }
    // 64 binary digits, a sign and the terminator.
    GWCHAR digits[66];
    GWCHAR* d = digits + 65;
    *d = 0;
    do {
        *--d = u"0123456789abcdef"[magnitude % unsigned(radix)];
        magnitude /= unsigned(radix);
    } while (magnitude);
    if (negative)
        *--d = u'-';
    return operator=(d);
}

// The magnitude of a negative value in unsigned arithmetic keeps the most
// negative value whole.
const GWCHAR* GuString::FromInt(int v, int radix)
{
    return FromMagnitude(v < 0 ? 0ull - (unsigned long long)(long long)v : (unsigned long long)v, v < 0, radix);
}

const GWCHAR* GuString::FromUInt(unsigned v, int radix) { return FromMagnitude(v, false, radix); }

const GWCHAR* GuString::FromInt64(long long v, int radix)
{
    return FromMagnitude(v < 0 ? 0ull - (unsigned long long)v : (unsigned long long)v, v < 0, radix);
}

const GWCHAR* GuString::FromUnint64(unsigned long long v, int radix) { return FromMagnitude(v, false, radix); }

// ---- strings from bytes ------------------------------------------------------------------------------

GuString GuString::FromAscii(const char* text, int len)
{
    GuString r;
    if (text)
        r.InitContent(text, len > 0 ? size_t(len) : 0);
    return r;
}

GuString GuString::FromUtf8(const unsigned char* text, int len)
{
    GuString r;
    if (text)
        r.InitContent(text, len > 0 ? size_t(len) : 0);
    return r;
}

namespace {

enum : int { kLittleEndian = 1024, kBigEndian = 2048 };

// byteOrder 0: the byte-order mark decides and is skipped (none: false). A
// UTF-8 mark counts as little-endian; the mark's form (16 or 32 bits) is
// not checked, as the caller names the form.
bool ResolveByteOrder(const unsigned char*& bytes, int& byteCount, int& byteOrder)
{
    if (byteOrder != 0)
        return true;
    size_t mark = 0;
    const int code = GuDetectBom(bytes, byteCount < 4 ? size_t(byteCount) : 4, &mark);
    if (code == 0 || size_t(byteCount) < mark)
        return false;
    byteOrder = (code >> 4) == 2 ? kBigEndian : kLittleEndian;
    bytes += mark;
    byteCount -= int(mark);
    return true;
}

} // namespace

GuString GuString::FromUtf16(const unsigned char* bytes, int byteCount, int byteOrder)
{
    GuString r;
    if (!bytes || byteCount < 0 || !ResolveByteOrder(bytes, byteCount, byteOrder))
        return r;
    // An odd final byte is not used.
    const int units = byteCount / 2;
    if (units == 0 || !r.AllocBuffer(units, AllocExact))
        return r;
    // Units are put together from their bytes, so the source needs no
    // alignment and the host's own byte order does not matter.
    const bool big = byteOrder == kBigEndian;
    GWCHAR* out = r.m_pchData;
    for (int i = 0; i < units; ++i) {
        const unsigned b0 = bytes[2 * i], b1 = bytes[2 * i + 1];
        out[i] = GWCHAR(big ? (b0 << 8) | b1 : (b1 << 8) | b0);
    }
    r.SetLength(units);
    return r;
}

GuString GuString::FromUtf32(const unsigned char* bytes, int byteCount, int byteOrder)
{
    GuString r;
    if (!bytes || byteCount < 0 || !ResolveByteOrder(bytes, byteCount, byteOrder))
        return r;
    const int count = byteCount / 4;
    if (count == 0)
        return r;
    unsigned* units = static_cast<unsigned*>(GuGetStringConvAllocator()->Allocate(size_t(count) * sizeof(unsigned)));
    if (!units)
        return r;
    const bool big = byteOrder == kBigEndian;
    for (int i = 0; i < count; ++i) {
        const unsigned char* b = bytes + 4 * i;
        units[i] = big ? (unsigned(b[0]) << 24) | (unsigned(b[1]) << 16) | (unsigned(b[2]) << 8) | b[3]
                       : (unsigned(b[3]) << 24) | (unsigned(b[2]) << 16) | (unsigned(b[1]) << 8) | b[0];
    }
    // A character takes at most two UTF-16 units.
    if (count <= (INT32_MAX - 2) / 2 && r.AllocBuffer(2 * count, AllocExact)) {
        const unsigned* s = units;
        GWCHAR* t = r.m_pchData;
        if (GuConvertUTF32ToUTF16(&s, units + count, &t, r.m_pchData + 2 * count, GuLenientConversion) ==
            GuConversionOK)
            r.SetLength(int(t - r.m_pchData));
        else
            r.Empty();
    }
    GuGetStringConvAllocator()->Deallocate(units);
    return r;
}
