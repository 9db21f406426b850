// UTF-8 at the POSIX boundary: texts and paths reach the system as UTF-8.
// What the system gives (names, paths, the environment, arguments) is a byte
// string that need not be UTF-8; it crosses into UTF-16 so that it comes
// back unchanged: a byte outside a legal sequence becomes the lone surrogate
// U+DC00 + byte (U+DC80..U+DCFF), which turns back into that byte.
#ifndef DUVURO_OS_POSIX_UTF8_H
#define DUVURO_OS_POSIX_UTF8_H

#include <string>

#include "duvuro/gutypes.h"

namespace duvuro {
namespace os {
namespace detail {

// How a byte that starts no legal sequence is read.
enum class BadByte {
    Replace, // U+FFFD for the longest ill-formed start, as code page 65001 does
    Escape   // the lone surrogate U+DC00 + byte, one byte at a time
};

// Decodes one character at s[*i] (n bytes in all), advancing *i.
char32_t DecodeUtf8(const unsigned char* s, size_t n, size_t* i, BadByte bad);
// UTF-8 of a UTF-16 text for display (the console); a lone surrogate
// becomes EF BF BD.
std::string ToUtf8(const GWCHAR* s, size_t n);
std::string ToUtf8(const std::u16string& s);
// The same bytes written straight into dst when they fit in cap bytes (dst
// may be null to count only); returns how many bytes the whole text takes.
size_t EncodeUtf8(const GWCHAR* s, size_t n, char* dst, size_t cap);
// Bytes from the system as UTF-16, escaping what is not UTF-8:
// "a\xE9b" -> u"a\uDCE9b", "caf\xC3\xA9" -> u"caf\u00E9".
std::u16string FromSystemText(const char* s, size_t n);
std::u16string FromSystemText(const std::string& s);
// The bytes for the system, the inverse of FromSystemText: u"a\uDCE9b" ->
// "a\xE9b". Only lone surrogates that FromSystemText can give turn back into
// bytes; any other lone surrogate, and escaped bytes that would together
// form a legal sequence (u"\uDCC3\uDCA9" is not "\u00E9"), become EF BF BD
// each and make *exact (when given) false: no text names a file that
// another text names.
std::string ToSystemText(const GWCHAR* s, size_t n, bool* exact = nullptr);
std::string ToSystemText(const std::u16string& s, bool* exact = nullptr);
// Appends one code point as UTF-16.
void AppendUtf16(std::u16string* out, char32_t c);

// A path of the library's form for the system: its bytes (ToSystemText),
// every '\\' a '/'. A null path gives the empty text, which no call accepts.
std::string ToSystemPath(const GWCHAR* path, bool* exact = nullptr);
std::string ToSystemPath(const std::u16string& path, bool* exact = nullptr);
// The system form of a path argument into *out; false for a null or empty
// path (errno ENOENT) and for one that no system name matches exactly
// (errno EILSEQ): such a path would otherwise name another file.
bool SystemPath(const GWCHAR* path, std::string* out);
// A path from the system in the library's form (FromSystemText), every '/'
// a '\\'. (A backslash inside a POSIX name reads as a separator then.)
std::u16string FromSystemPath(const char* path, size_t n);
std::u16string FromSystemPath(const std::string& path);

} // namespace detail
} // namespace os
} // namespace duvuro

#endif
