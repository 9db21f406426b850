// UTF-8 at the POSIX boundary: texts and paths reach the system as UTF-8.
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
    Latin1   // the character of the byte's value, one byte at a time
};

// Decodes one character at s[*i] (n bytes in all), advancing *i.
char32_t DecodeUtf8(const unsigned char* s, size_t n, size_t* i, BadByte bad);
// UTF-8 of a UTF-16 text; a lone surrogate becomes EF BF BD.
std::string ToUtf8(const GWCHAR* s, size_t n);
std::string ToUtf8(const std::u16string& s);
// The same bytes written straight into dst when they fit in cap bytes (dst
// may be null to count only); returns how many bytes the whole text takes.
size_t EncodeUtf8(const GWCHAR* s, size_t n, char* dst, size_t cap);
// UTF-16 of bytes from the system, by the library's narrow rule.
std::u16string FromUtf8(const char* s, size_t n);
std::u16string FromUtf8(const std::string& s);
// Appends one code point as UTF-16.
void AppendUtf16(std::u16string* out, char32_t c);

// A path of the library's form for the system: UTF-8, every '\\' a '/'.
// A null path gives the empty text, which no call accepts.
std::string ToSystemPath(const GWCHAR* path);
std::string ToSystemPath(const std::u16string& path);
// The system form of a path argument into *out; false (errno ENOENT) for a
// null or empty path.
bool SystemPath(const GWCHAR* path, std::string* out);
// A path from the system in the library's form: every '/' a '\\'. (A
// backslash inside a POSIX name reads as a separator then.)
std::u16string FromSystemPath(const char* path, size_t n);
std::u16string FromSystemPath(const std::string& path);

} // namespace detail
} // namespace os
} // namespace duvuro

#endif
