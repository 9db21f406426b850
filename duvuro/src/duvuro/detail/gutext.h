// The character tests the library's own code shares: UTF-16 surrogates and
// their pairs, and the separators, drives and roots of Windows-style paths.
// One definition each, so that the converters, the strings and the path
// functions cannot come to disagree on them. Internal: not installed.
#ifndef DUVURO_DETAIL_GUTEXT_H
#define DUVURO_DETAIL_GUTEXT_H

#include <cstddef>

#include "duvuro/gutypes.h"

namespace duvuro {
namespace detail {

// ---- UTF-16 surrogates ------------------------------------------------------------------
// Each takes a code unit or a code point (UTF-16 and UTF-32 units alike).

constexpr bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The code point of a high and a low surrogate: (0xD83D, 0xDE00) -> 0x1F600.
constexpr char32_t JoinSurrogates(char32_t high, char32_t low)
{
    return ((high - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
}

// Writes c (above U+FFFF) as its pair at t and returns the place after it:
// 0x1F600 -> D83D DE00.
template <class Unit>
inline Unit* PutSurrogatePair(Unit* t, char32_t c)
{
    c -= 0x10000;
    t[0] = Unit(0xD800 + (c >> 10));
    t[1] = Unit(0xDC00 + (c & 0x3FF));
    return t + 2;
}

// ---- path text ----------------------------------------------------------------------------
// For UTF-16 and narrow paths alike.

// '\' and '/' both separate; functions that write a separator write '\'.
template <class C>
constexpr bool IsPathSeparator(C c)
{
    return c == C('\\') || c == C('/');
}

// An ASCII letter and ':' begin the path: 'C:', 'c:\x', 'C:x'; not '1:'. False
// for null.
template <class C>
inline bool HasDriveLetter(const C* path)
{
    return path && ((path[0] >= C('A') && path[0] <= C('Z')) || (path[0] >= C('a') && path[0] <= C('z'))) &&
           path[1] == C(':');
}

// The length of the root that begins path, the part no trailing-separator
// cut may take: 3 for 'C:\x', 2 for 'C:x', 1 for '\x' (and for '\\srv'), 0
// for a relative path.
template <class C>
inline size_t PathRootLength(const C* path)
{
    if (HasDriveLetter(path))
        return IsPathSeparator(path[2]) ? 3 : 2;
    return path && IsPathSeparator(path[0]) ? 1 : 0;
}

// The canonical form for joining: a relative text stays relative ('..\a'
// stays '..\a', 'a\..\..\b' gives '..\b', a text that cancels out gives '.'),
// with '\' separators and runs of them collapsed; any other text goes to
// GuPathCanonicalizeW. Same room rule and results. (gupath.cpp)
bool PathCanonicalizeJoined(GWCHAR* destination, const GWCHAR* source);
bool PathCanonicalizeJoined(char* destination, const char* source);

// The length of path once trailing separators are dropped, a root kept
// whole: '\' and 'C:\' keep their separator, since without it they would
// name another place (nothing, or the drive's current folder). (gupath.cpp)
size_t PathLengthWithoutTrailingSeparators(const GWCHAR* path);

} // namespace detail
} // namespace duvuro

#endif
