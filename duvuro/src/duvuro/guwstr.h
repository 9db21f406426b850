// The library's own routines over terminated UTF-16 texts and their
// character classes. No C library wide-character function is ever called on
// library text: these behave the same on every platform, in the manner of
// the Windows runtime in its initial "C" locale (case folding and classes
// are ASCII-only; comparisons are by unsigned 16-bit unit).
#ifndef DUVURO_GUWSTR_H
#define DUVURO_GUWSTR_H

#include "duvuro/gutypes.h"

extern "C" {
// Length in units, terminator excluded; 0 for a null text.
DUVURO_API size_t GuWcsLen(const GWCHAR* s);
// Length, but at most max units are examined.
DUVURO_API size_t GuWcsNLen(const GWCHAR* s, size_t max);
DUVURO_API GWCHAR* GuWcsCpy(GWCHAR* dst, const GWCHAR* src);
// Copies at most n units; pads with zero units after a shorter text and
// writes no terminator when src has n or more units (strncpy rules).
DUVURO_API GWCHAR* GuWcsNCpy(GWCHAR* dst, const GWCHAR* src, size_t n);
// Ordinal comparisons by unsigned 16-bit unit: <0, 0, >0.
DUVURO_API int GuWcsCmp(const GWCHAR* a, const GWCHAR* b);
DUVURO_API int GuWcsNCmp(const GWCHAR* a, const GWCHAR* b, size_t n);
// Case-blind comparisons, both sides folded to lower case as the "C"
// locale does (so "_" sorts before "A").
DUVURO_API int GuWcsICmp(const GWCHAR* a, const GWCHAR* b);
DUVURO_API int GuWcsNICmp(const GWCHAR* a, const GWCHAR* b, size_t n);
// First and last occurrence of a unit (the terminator can be searched for).
DUVURO_API const GWCHAR* GuWcsChr(const GWCHAR* s, GWCHAR c);
DUVURO_API const GWCHAR* GuWcsRChr(const GWCHAR* s, GWCHAR c);
// First occurrence of a text; an empty needle is found at the start.
DUVURO_API const GWCHAR* GuWcsStr(const GWCHAR* hay, const GWCHAR* needle);
} // extern "C"

// Character classes and case of the "C" locale.
inline GWCHAR GuWToLower(GWCHAR c) { return (c >= u'A' && c <= u'Z') ? GWCHAR(c + 32) : c; }
inline GWCHAR GuWToUpper(GWCHAR c) { return (c >= u'a' && c <= u'z') ? GWCHAR(c - 32) : c; }
inline bool GuWIsSpace(GWCHAR c) { return c == u' ' || (c >= 0x09 && c <= 0x0D); }
inline bool GuWIsDigit(GWCHAR c) { return c >= u'0' && c <= u'9'; }
inline bool GuWIsUpper(GWCHAR c) { return c >= u'A' && c <= u'Z'; }
inline bool GuWIsLower(GWCHAR c) { return c >= u'a' && c <= u'z'; }
inline bool GuWIsAlpha(GWCHAR c) { return GuWIsUpper(c) || GuWIsLower(c); }
inline bool GuWIsAlnum(GWCHAR c) { return GuWIsAlpha(c) || GuWIsDigit(c); }
inline bool GuWIsXDigit(GWCHAR c) { return GuWIsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// The same classes for narrow text; the argument is a byte of any
// signedness, taken as unsigned (a negative char is never an index).
inline int GuAToLower(int c)
{
    c &= 0xFF;
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}
inline int GuAToUpper(int c)
{
    c &= 0xFF;
    return (c >= 'a' && c <= 'z') ? c - 32 : c;
}
inline bool GuAIsSpace(int c)
{
    c &= 0xFF;
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}
inline bool GuAIsDigit(int c)
{
    c &= 0xFF;
    return c >= '0' && c <= '9';
}
inline bool GuAIsAlpha(int c)
{
    c &= 0xFF;
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

#endif
