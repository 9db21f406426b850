// The operating-system layer: the few plain operations the library needs
// from the platform, with Windows semantics. os/posix/ and os/win32/
// implement them; nothing outside os/ includes a system header.
// Texts cross this boundary as UTF-16 (GWCHAR); the POSIX side turns them
// into UTF-8, and paths into UTF-8 with '/'.
#ifndef DUVURO_OS_GUOS_H
#define DUVURO_OS_GUOS_H

#include <string>
#include <vector>

#include "duvuro/gutypes.h"

namespace duvuro {
namespace os {

// ---- memory blocks of the platform heap ---------------------------------
DUVURO_API void* MemAlloc(size_t n);
DUVURO_API void* MemCalloc(size_t n);
DUVURO_API void* MemRealloc(void* p, size_t n);
DUVURO_API void MemFree(void* p);

// ---- environment ---------------------------------------------------------
// Names compare case-blind on Windows and exactly on POSIX. Where the POSIX
// environment lacks USERPROFILE, TEMP, TMP or NUMBER_OF_PROCESSORS, they are
// answered from HOME, TMPDIR (else /tmp) and the online processor count.
DUVURO_API bool EnvGet(const GWCHAR* name, std::u16string* value);
// A null value removes the name. False when the name is empty or has '='.
DUVURO_API bool EnvSet(const GWCHAR* name, const GWCHAR* value);
// Every entry as "NAME=value", the POSIX fallbacks included.
DUVURO_API std::vector<std::u16string> EnvList();

// ---- console ---------------------------------------------------------------
enum class Stream { Out = 1, Err = 2 };
// Writes UTF-16 text to the console: UTF-8 on POSIX; the console's wide
// output on Windows (bytes of the console code page when redirected).
DUVURO_API void ConsoleWrite(Stream s, const GWCHAR* text, size_t n);
// Writes bytes unchanged.
DUVURO_API void ConsoleWriteBytes(Stream s, const char* bytes, size_t n);

// ---- code pages --------------------------------------------------------------
enum : unsigned { CodePageAnsi = 0, CodePageUtf8 = 65001 };
// The ANSI code page of the process (POSIX: 65001).
DUVURO_API unsigned AnsiCodePage();
// Longest character of a code page in bytes; false for an unknown page.
DUVURO_API bool CodePageMaxCharSize(unsigned codePage, int* maxCharSize);
// Code-page conversions with the rules of MultiByteToWideChar and
// WideCharToMultiByte with flags 0: a length of -1 takes the text with its
// terminator; a null or zero-sized target asks for the size needed; 0 when
// the target is too small or the page is unknown. An illegal sequence
// becomes U+FFFD (decoding) and a lone surrogate EF BF BD (UTF-8 encoding).
DUVURO_API int MultiToWide(unsigned codePage, const char* src, int srcLen, GWCHAR* dst, int dstUnits);
DUVURO_API int WideToMulti(unsigned codePage, const GWCHAR* src, int srcLen, char* dst, int dstBytes);

} // namespace os
} // namespace duvuro

#endif
