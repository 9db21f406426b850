// The text rules the XML writer and the XML parser share: blanks, name
// characters, and the one escape table in both directions, so that what the
// writer writes the parser reads back as it was. Internal: not installed.
//
// Escapes: the predefined entities (&amp; &lt; &gt; &quot; &apos;) and
// character references (&#10; &#x1F600;) are decoded; nothing else is. No
// DTD is read and no other entity is expanded: an unknown "&name;" stays as
// it stands, so a document can never grow past its text. A backslash is an
// ordinary character ("C:\temp\new" stays a path).
#ifndef DUVURO_DETAIL_GUXMLTEXT_H
#define DUVURO_DETAIL_GUXMLTEXT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"

namespace duvuro {
namespace detail {

// TAB, LF, CR and space.
constexpr bool XmlIsBlank(GWCHAR c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Letters, digits, '_', '-', '.', '&' and ';': ':' ends a name, so "a:b"
// reads as the name "a".
constexpr bool XmlIsNameChar(GWCHAR c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' ||
           c == u'.' || c == u'&' || c == u';';
}

// The index of the first c in text[i, n), or n. Four units at a time: the
// parser looks for '<' and '&' over every character of a document.
inline size_t XmlFind(const GWCHAR* text, size_t i, size_t n, GWCHAR c)
{
    constexpr uint64_t kOnes = 0x0001000100010001ull;
    constexpr uint64_t kHighs = 0x8000800080008000ull;
    const uint64_t pattern = kOnes * c;
    for (; i + 4 <= n; i += 4) {
        uint64_t word;
        std::memcpy(&word, text + i, sizeof word);
        word ^= pattern;
        // A unit of word is zero where text has c.
        if ((word - kOnes) & ~word & kHighs)
            break;
    }
    while (i < n && text[i] != c)
        ++i;
    return i;
}

// What a text is written into, and so which characters it escapes.
enum class XmlEscape {
    // Between the quotes of an attribute: TAB, LF and CR (which a reader
    // would otherwise see as spaces), '"', '&', '<' and '>'.
    Attribute,
    // Element text: '&', '<' and '>', and the blanks that begin or end the
    // text (the parser trims raw blanks there): "  a" is written
    // "&#32;&#32;a".
    Text,
};

// The first character of text[0, n) that the form escapes, or n: a text
// that needs nothing can be used as it is.
size_t XmlFirstEscape(const GWCHAR* text, size_t n, XmlEscape form);

// Writes text[0, n) escaped for the form through sink(const GWCHAR*, size_t)
// in pieces: runs of plain text and escapes. False as soon as sink does.
template <class Sink>
bool XmlWriteEscaped(const GWCHAR* text, size_t n, XmlEscape form, Sink&& sink);

// The decoded form of text[0, n): false when it holds nothing to decode
// (out is then untouched), else true with out the decoded text.
bool XmlDecode(const GWCHAR* text, size_t n, GuString& out);

// ---- the escape table ----------------------------------------------------------------------

// The escape of c in the form, or null when it is written as it is.
// leadOrTrail: c lies in the run of blanks at the start or the end.
inline const GWCHAR* XmlEscapeOf(GWCHAR c, XmlEscape form, bool leadOrTrail)
{
    switch (c) {
    case u'&':
        return u"&amp;";
    case u'<':
        return u"&lt;";
    case u'>':
        return u"&gt;";
    case u'"':
        return form == XmlEscape::Attribute ? u"&quot;" : nullptr;
    case u'\t':
        return form == XmlEscape::Attribute || leadOrTrail ? u"&#9;" : nullptr;
    case u'\n':
        return form == XmlEscape::Attribute || leadOrTrail ? u"&#10;" : nullptr;
    case u'\r':
        return form == XmlEscape::Attribute || leadOrTrail ? u"&#13;" : nullptr;
    case u' ':
        return form == XmlEscape::Text && leadOrTrail ? u"&#32;" : nullptr;
    default:
        return nullptr;
    }
}

// Bounds of the leading and trailing blank runs: [0, lead) and [trail, n).
// A text of blanks alone is all lead.
inline void XmlBlankRuns(const GWCHAR* text, size_t n, size_t* lead, size_t* trail)
{
    size_t i = 0;
    while (i < n && XmlIsBlank(text[i]))
        ++i;
    size_t j = n;
    while (j > i && XmlIsBlank(text[j - 1]))
        --j;
    *lead = i;
    *trail = j;
}

template <class Sink>
bool XmlWriteEscaped(const GWCHAR* text, size_t n, XmlEscape form, Sink&& sink)
{
    size_t lead = 0, trail = n;
    if (form == XmlEscape::Text)
        XmlBlankRuns(text, n, &lead, &trail);
    size_t run = 0;
    for (size_t i = 0; i < n; ++i) {
        const GWCHAR* escape = XmlEscapeOf(text[i], form, i < lead || i >= trail);
        if (!escape)
            continue;
        if (i > run && !sink(text + run, i - run))
            return false;
        size_t len = 0;
        while (escape[len])
            ++len;
        if (!sink(escape, len))
            return false;
        run = i + 1;
    }
    return n == run || sink(text + run, n - run);
}

} // namespace detail
} // namespace duvuro

#endif
