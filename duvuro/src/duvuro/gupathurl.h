// URL functions of the path family: whether a text begins with a URL scheme
// and which, where a URL's host, port and path lie, and the decoding of "%"
// escapes. Pure text work on the caller's buffers, in a UTF-16 (W) and a
// narrow (A) form: nothing is kept, logged, or looked up on a network.
// Lengths count code units (bytes in the narrow form).
#ifndef DUVURO_GUPATHURL_H
#define DUVURO_GUPATHURL_H

#include "duvuro/gutypes.h"

// The results of GuPathIsURLW and GuPathParseUrlW: a code of the scheme
// table, GuUrlSchemeUnknown for a URL whose scheme is not in it, GuUrlNone
// for a text that is no URL.
enum : int {
    GuUrlNone = -1,
    GuUrlSchemeUnknown = 0,
    GuUrlSchemeFtp = 1,
    GuUrlSchemeHttp = 2,
    GuUrlSchemeGopher = 3,
    GuUrlSchemeMailto = 4,
    GuUrlSchemeNews = 5,
    GuUrlSchemeNntp = 6,
    GuUrlSchemeTelnet = 7,
    GuUrlSchemeWais = 8,
    GuUrlSchemeFile = 9,
    GuUrlSchemeMk = 10,
    GuUrlSchemeHttps = 11,
    GuUrlSchemeShell = 12,
    GuUrlSchemeSnews = 13,
    GuUrlSchemeLocal = 14,
    GuUrlSchemeJavascript = 15,
    GuUrlSchemeVbscript = 16,
    GuUrlSchemeAbout = 17,
    GuUrlSchemeRes = 18,
    GuUrlSchemeSvn = 19
};

// The flags of GuPathUnescapeUrlW.
enum : unsigned {
    // Decodes into the source itself; the destination and its size are ignored.
    GuUrlUnescapeInPlace = 0x1,
    // From the first "#" or "?" on (itself copied) nothing more is decoded.
    GuUrlUnescapeStopAtQuery = 0x2
};

extern "C" {
// A URL begins with a scheme of at least two ASCII letters, digits or "-"
// and a ":"; the first table name it begins, without regard to case, gives
// the code: 'HTTPS:x' 11, 'other:y' 0, 'x:y' -1 (a drive), 'ftp' -1,
//   'ht:x' 2 (the beginning of "http"), 'ja:x' 15,
//   'svn+ssh://h' -1 ("+" is no scheme character).
// -1 for a null or empty text.
DUVURO_API int GuPathIsURLW(const GWCHAR* text);
DUVURO_API int GuPathIsURLA(const char* text);

// Takes a URL apart in place. Every output may be null and is reset first;
// then, as the text allows: the scheme's length; after the ":" every "/" is
// skipped and the host runs to the first "#", "/", ":" or "?" (stored only
// when host and hostLength are both given); a ":" is followed by the decimal
// port, and the digits and the one character after them are skipped; a "#",
// "/" or "?" is skipped with every one that directly follows; what remains
// is the path, and urlLength the length of the whole URL.
//   'ftp://host:8080/dir/f': 1, scheme 3, host 'host' (4), port 8080,
//                            path 'dir/f', URL length 21
//   'ftp://host//a': path 'a'      'ftp://host': scheme and host alone
//   'file:///C:/x': host 'C', port 0, path 'x'
// The result is GuPathIsURLW's.
DUVURO_API int GuPathParseUrlW(const GWCHAR* url, int* schemeLength, const GWCHAR** host, int* hostLength, int* port,
                               const GWCHAR** path, int* urlLength);
DUVURO_API int GuPathParseUrlA(const char* url, int* schemeLength, const char** host, int* hostLength, int* port,
                               const char** path, int* urlLength);

// Decodes "%" and two hexadecimal digits into the unit of that value ('%41'
// 'A', '%00' a zero unit); any other "%" stays. The wide form decodes each
// escape to one unit (U+0000 to U+00FF: '%C3%A9' gives U+00C3 U+00A9, as
// bytes would be read as Latin-1); the narrow form decodes bytes ("\xC3\xA9").
// The result is the length of the whole decoded text, with or without a
// destination. Into a destination of size units at most size - 1 of them
// are written and then a terminator, so that the result reaching size tells
// of a cut:
//   'a%41%zz' -> 'aA%zz', 5; size 3 holds 'aA', size 6 all of it.
// -1 for a null or empty source, or a destination with a size below 1.
DUVURO_API int GuPathUnescapeUrlW(GWCHAR* url, GWCHAR* destination, int size, unsigned flags);
DUVURO_API int GuPathUnescapeUrlA(char* url, char* destination, int size, unsigned flags);
} // extern "C"

#endif
