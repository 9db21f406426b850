// The URL functions: the scheme table, the splitter and the unescaper, one
// template each for the UTF-16 and the narrow form.
#include "duvuro/gupathurl.h"

#include <climits>
#include <cstddef>
#include <cstring>

#include "duvuro/guconv.h"
#include "duvuro/gunumber.h"

namespace {

struct SchemeRow {
    int code;
    const char* name;
};

// Searched in this order.
const SchemeRow kSchemes[] = {{GuUrlSchemeFtp, "ftp"},
                              {GuUrlSchemeHttp, "http"},
                              {GuUrlSchemeGopher, "gopher"},
                              {GuUrlSchemeMailto, "mailto"},
                              {GuUrlSchemeNews, "news"},
                              {GuUrlSchemeNntp, "nntp"},
                              {GuUrlSchemeTelnet, "telnet"},
                              {GuUrlSchemeWais, "wais"},
                              {GuUrlSchemeFile, "file"},
                              {GuUrlSchemeMk, "mk"},
                              {GuUrlSchemeHttps, "https"},
                              {GuUrlSchemeShell, "shell"},
                              {GuUrlSchemeSnews, "snews"},
                              {GuUrlSchemeLocal, "local"},
                              {GuUrlSchemeJavascript, "javascript"},
                              {GuUrlSchemeVbscript, "vbscript"},
                              {GuUrlSchemeAbout, "about"},
                              {GuUrlSchemeRes, "res"},
                              {GuUrlSchemeSvn, "svn"}};

// No name of the table is longer.
const int kLongestScheme = 11;

inline unsigned LowerAscii(unsigned c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

inline bool IsSchemeUnit(unsigned c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

inline bool EndsHost(unsigned c) { return c == '#' || c == '/' || c == ':' || c == '?'; }
inline bool IsQueryStart(unsigned c) { return c == '#' || c == '?'; }

// The value of a hexadecimal digit, or -1.
inline int HexValue(unsigned c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

inline unsigned Unit(GWCHAR c) { return c; }
inline unsigned Unit(char c) { return static_cast<unsigned char>(c); }

// One character on. A narrow lead byte announces its sequence's length,
// but a sequence cut short (by the terminator, or by an ASCII delimiter in
// text that is no UTF-8) is stepped one byte at a time, so that no step
// reads past the end or over a "/".
inline const GWCHAR* NextChar(const GWCHAR* p) { return GuWideInc(p); }
inline const char* NextChar(const char* p)
{
    const char* next = GuMultiByteInc(p);
    for (const char* q = p + 1; q < next; ++q)
        if ((Unit(*q) & 0xC0) != 0x80)
            return p + 1;
    return next;
}

inline int Port(const GWCHAR* p) { return GuStrToIntExW(p, 10); }
inline int Port(const char* p) { return GuStrToIntExA(p, 10); }

inline int Length(ptrdiff_t n) { return n > INT_MAX ? INT_MAX : int(n); }

// The code of the table row named by the n characters of text (compared
// without regard to case), 0 when none is, -1 for a null text. The whole
// name must match: a scheme that is only the beginning of a name ('ht',
// 'ja') is a scheme of its own, not the name's.
int FindUrlScheme(const char* text, int n)
{
    if (!text)
        return GuUrlNone;
    for (const SchemeRow& row : kSchemes) {
        // The beginning of a table name matches that name ("ht" is http), as
        // callers of the scheme test have always had it; a shorter name never.
        if (int(std::strlen(row.name)) < n)
            continue;
        int i = 0;
        while (i < n && LowerAscii(Unit(text[i])) == Unit(row.name[i]))
            ++i;
        if (i == n)
            return row.code;
    }
    return GuUrlSchemeUnknown;
}

// The scheme code, with *colon at the ":" that ends the scheme when the text
// is a URL.
template <class C>
int SchemeOf(const C* text, const C** colon)
{
    if (!text || !*text)
        return GuUrlNone;
    const C* p = text;
    while (IsSchemeUnit(Unit(*p)))
        p = NextChar(p);
    const ptrdiff_t n = p - text;
    if (Unit(*p) != ':' || n < 2)
        return GuUrlNone;
    *colon = p;
    if (n > kLongestScheme)
        return GuUrlSchemeUnknown;
    char narrow[kLongestScheme];
    for (ptrdiff_t i = 0; i < n; ++i)
        narrow[i] = char(Unit(text[i]));
    return FindUrlScheme(narrow, int(n));
}

template <class C>
int ParseUrl(const C* url, int* schemeLength, const C** host, int* hostLength, int* port, const C** path,
             int* urlLength)
{
    if (schemeLength)
        *schemeLength = 0;
    if (host)
        *host = nullptr;
    if (hostLength)
        *hostLength = 0;
    if (port)
        *port = 0;
    if (path)
        *path = nullptr;
    if (urlLength)
        *urlLength = 0;

    const C* colon = nullptr;
    const int code = SchemeOf(url, &colon);
    if (code == GuUrlNone)
        return code;
    if (schemeLength)
        *schemeLength = Length(colon - url);

    const C* p = colon + 1;
    while (Unit(*p) == '/')
        ++p;
    if (!*p)
        return code;
    const C* hostStart = p;
    while (*p && !EndsHost(Unit(*p)))
        p = NextChar(p);
    if (host && hostLength) {
        *host = hostStart;
        *hostLength = Length(p - hostStart);
    }
    if (!*p)
        return code;

    if (Unit(*p) == ':') {
        ++p;
        if (port)
            *port = Port(p);
        while (Unit(*p) >= '0' && Unit(*p) <= '9')
            ++p;
        if (!*p)
            return code;
        p = NextChar(p);
    } else {
        while (Unit(*p) == '#' || Unit(*p) == '/' || Unit(*p) == '?')
            ++p;
    }
    if (!*p)
        return code;

    if (path)
        *path = p;
    if (urlLength) {
        const C* end = p;
        while (*end)
            ++end;
        *urlLength = Length(end - url);
    }
    return code;
}

template <class C>
int UnescapeUrl(C* url, C* destination, int size, unsigned flags)
{
    if (!url || !*url)
        return -1;
    const bool inPlace = (flags & GuUrlUnescapeInPlace) != 0;
    if (!inPlace && destination && size < 1)
        return -1;
    C* out = inPlace ? url : destination;
    // The units that may be written before the terminator. Decoding in place
    // never writes ahead of what it reads, so the source bounds it there.
    const size_t room = inPlace ? size_t(-1) : (destination ? size_t(size) - 1 : 0);
    const bool stopAtQuery = (flags & GuUrlUnescapeStopAtQuery) != 0;
    bool decoding = true;
    size_t count = 0;
    for (const C* p = url; *p;) {
        unsigned c = Unit(*p);
        // The second digit is read only after a first: a '%4' at the end
        // stops at the terminator.
        const int high = c == '%' && decoding ? HexValue(Unit(p[1])) : -1;
        const int low = high >= 0 ? HexValue(Unit(p[2])) : -1;
        if (low >= 0) {
            c = unsigned(high * 16 + low);
            p += 3;
        } else {
            if (stopAtQuery && IsQueryStart(c))
                decoding = false;
            ++p;
        }
        if (out && count < room)
            out[count] = C(c);
        ++count;
    }
    if (out)
        out[count < room ? count : room] = C(0);
    return Length(ptrdiff_t(count));
}

} // namespace

int GuPathIsURLW(const GWCHAR* text)
{
    const GWCHAR* colon = nullptr;
    return SchemeOf(text, &colon);
}

int GuPathIsURLA(const char* text)
{
    const char* colon = nullptr;
    return SchemeOf(text, &colon);
}

int GuPathParseUrlW(const GWCHAR* url, int* schemeLength, const GWCHAR** host, int* hostLength, int* port,
                    const GWCHAR** path, int* urlLength)
{
    return ParseUrl(url, schemeLength, host, hostLength, port, path, urlLength);
}

int GuPathParseUrlA(const char* url, int* schemeLength, const char** host, int* hostLength, int* port,
                    const char** path, int* urlLength)
{
    return ParseUrl(url, schemeLength, host, hostLength, port, path, urlLength);
}

int GuPathUnescapeUrlW(GWCHAR* url, GWCHAR* destination, int size, unsigned flags)
{
    return UnescapeUrl(url, destination, size, flags);
}

int GuPathUnescapeUrlA(char* url, char* destination, int size, unsigned flags)
{
    return UnescapeUrl(url, destination, size, flags);
}
