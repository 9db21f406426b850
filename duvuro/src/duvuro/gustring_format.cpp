// GuString formatting: printf-style formats sized by the formatter's
// estimate, and floating-point numbers in a fixed number of columns.
#include <cstring>
#include <string>

#include "duvuro/guformat.h"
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
    // formatting over it would read what is being written. A string with a
    // block of its own is therefore formatted into a fresh block of the size
    // its own would have had, which then replaces it.
    GuString fresh;
    GuString& into = capacity == 0 ? *this : fresh;
    const bool ready = n >= capacity ? into.AllocBuffer(n, 2) : into.AllocBuffer(capacity - 1, 4);
    if (!ready) {
        Empty();
        return;
    }
    GWCHAR* buffer = into.GetUnicodeBuffer();
    const int room = into.GetBufferSize();
    const int written = GuVFormatW(buffer, size_t(room), format, args);
    // A result longer than the estimate was cut to the block: the length is
    // that of the text actually written.
    into.ReleaseBuffer(written > 0 && written < room ? size_t(written) : size_t(-1));
    if (&into == &fresh) {
        GWCHAR* own = m_pchData;
        m_pchData = fresh.m_pchData;
        fresh.m_pchData = own;
    }
}

void GuString::FormatV(const char* format, va_list args)
{
    // The string is left as it is until the formatted bytes are decoded, so
    // an argument may be its own text.
    if (!format) {
        Empty();
        return;
    }
    const int n = GuFormatEstimateA(format, args);
    if (n <= 0) {
        Empty();
        return;
    }
    char* block = static_cast<char*>(duvuro::detail::StringConvAllocate(size_t(n) + 1));
    if (!block) {
        Empty();
        return;
    }
    const int written = GuVFormatA(block, size_t(n) + 1, format, args);
    // The formatter's terminator is decoded with the text, so a final byte
    // that starts a sequence (a Latin-1 "caf\xE9") stays a character rather
    // than emptying the whole result.
    if (written > 0 && written <= n)
        InitContent(block, size_t(written) + 1);
    else
        Empty();
    duvuro::detail::StringConvGiveBack(block);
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
