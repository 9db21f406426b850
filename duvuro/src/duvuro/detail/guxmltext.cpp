// Decoding of the XML escapes, and the first character a text must escape.
#include "duvuro/detail/guxmltext.h"

#include <cstring>

#include "duvuro/detail/gutext.h"

namespace duvuro {
namespace detail {

namespace {

// The characters a character reference may name: not 0, not a surrogate,
// not past U+10FFFF.
constexpr bool IsReferable(char32_t c) { return c != 0 && !IsSurrogate(c) && c <= 0x10FFFF; }

// At text[i] == '&' (i < n): the decoded character and the length of the
// reference, or 0 when what follows is not one of the escapes.
size_t Reference(const GWCHAR* text, size_t i, size_t n, char32_t* c)
{
    static const struct {
        const GWCHAR* name; // after '&', with its ';'
        GWCHAR ch;
    } kEntities[] = {{u"amp;", u'&'}, {u"lt;", u'<'}, {u"gt;", u'>'}, {u"quot;", u'"'}, {u"apos;", u'\''}};
    const size_t left = n - i - 1;
    const GWCHAR* s = text + i + 1;
    if (left > 0 && s[0] == u'#') {
        const bool hex = left > 1 && s[1] == u'x';
        size_t k = hex ? 2 : 1;
        char32_t value = 0;
        const size_t first = k;
        for (; k < left; ++k) {
            const GWCHAR d = s[k];
            unsigned digit;
            if (d >= u'0' && d <= u'9')
                digit = unsigned(d - u'0');
            else if (hex && d >= u'a' && d <= u'f')
                digit = unsigned(d - u'a' + 10);
            else if (hex && d >= u'A' && d <= u'F')
                digit = unsigned(d - u'A' + 10);
            else
                break;
            value = value * (hex ? 16 : 10) + digit;
            if (value > 0x10FFFF)
                return 0;
        }
        if (k == first || k >= left || s[k] != u';' || !IsReferable(value))
            return 0;
        *c = value;
        return k + 2;
    }
    for (const auto& e : kEntities) {
        size_t k = 0;
        while (e.name[k] && k < left && s[k] == e.name[k])
            ++k;
        if (!e.name[k]) {
            *c = e.ch;
            return k + 1;
        }
    }
    return 0;
}

} // namespace

size_t XmlFirstEscape(const GWCHAR* text, size_t n, XmlEscape form)
{
    size_t lead = 0, trail = n;
    if (form == XmlEscape::Text)
        XmlBlankRuns(text, n, &lead, &trail);
    for (size_t i = 0; i < n; ++i)
        if (XmlEscapeOf(text[i], form, i < lead || i >= trail))
            return i;
    return n;
}

bool XmlDecode(const GWCHAR* text, size_t n, GuString& out)
{
    size_t i = XmlFind(text, 0, n, u'&');
    if (i == n)
        return false;
    // A decoded text is never longer than its source.
    GWCHAR* t = out.GetBufferSetLength(n);
    if (!t)
        return false;
    GWCHAR* const start = t;
    std::memcpy(t, text, i * sizeof(GWCHAR));
    t += i;
    while (i < n) {
        // text[i] is '&'.
        char32_t c;
        if (const size_t len = Reference(text, i, n, &c)) {
            if (c > 0xFFFF)
                t = PutSurrogatePair(t, c);
            else
                *t++ = GWCHAR(c);
            i += len;
        } else {
            *t++ = text[i++];
        }
        const size_t next = XmlFind(text, i, n, u'&');
        std::memcpy(t, text + i, (next - i) * sizeof(GWCHAR));
        t += next - i;
        i = next;
    }
    *t = 0;
    out.ReleaseBuffer(size_t(t - start));
    return true;
}

} // namespace detail
} // namespace duvuro
