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
// UTF-16 of bytes from the system, by the library's narrow rule.
std::u16string FromUtf8(const char* s, size_t n);
std::u16string FromUtf8(const std::string& s);
// Appends one code point as UTF-16.
void AppendUtf16(std::u16string* out, char32_t c);

} // namespace detail
} // namespace os
} // namespace duvuro

#endif
