// The library's printf-style formatting engine, for UTF-16 and for narrow
// formats, with the Windows runtime's conventions so that output is the same
// on every platform:
//   %s is wide in a wide format and narrow in a narrow one; %hs/%hc are
//   always narrow, %ls/%lc/%ws/%wc always wide, %S/%C the opposite width;
//   sizes h, hh, l, ll, I32, I64, I, z, j, t, L, and N, which is skipped
//   ("%Nd" is "%d"); flags - + space # 0; width and precision, with * (a
//   negative * width left-justifies, a negative * precision is none);
//   conversions d i u o x X e E f F g G a A c C s S p %. F is the fixed
//   conversion in capitals, as in the current runtime, not the size prefix
//   of older ones. A null text prints "(null)" (cut by a precision); %p
//   prints 16 upper-case hex digits, with "0X" under '#' except for a null
//   pointer. Text of the other width is converted; the precision of such a
//   text bounds both the source units read and the target units written,
//   and no character is split. %a/%A write 13 hex digits unless a precision
//   says otherwise ("0x1.8000000000000p+1"); L reads a long double and
//   prints it at double precision. Under the '0' flag a text or character
//   is padded with zeros.
// Where it differs from the Windows runtime on purpose:
//   - %e, %E and %g in exponent form write at least two exponent digits
//     ("1.000000e+00"), as the current runtime does; older runtimes wrote
//     three.
//   - Infinity and NaN print "inf"/"nan" ("INF"/"NAN" for E F G A), a NaN
//     without sign or "(ind)", and under the '0' flag both are padded with
//     spaces.
//   - Floating-point digits are exact at every precision and never depend on
//     the C library's locale; a value exactly halfway between two outputs is
//     rounded to even ("%.0f" of 0.5 is "0", of 2.5 "2", "%.1f" of 0.25
//     "0.2").
//   - Narrow text in a wide format (%hs, %hc, %S) is decoded by the library's
//     narrow rule, never by the ANSI code page: a legal UTF-8 sequence is its
//     character, any other byte the character of the same value. The
//     precision counts bytes, and a sequence cut by it, like one cut by the
//     terminator, is decoded byte by byte ("%.1hs" of "\xC3\xA9" is
//     "\u00C3"). Wide text in a narrow format is written by the library's
//     8-bit output rule.
//   - %n is refused (the format fails, see below); nothing is ever written
//     through an argument.
//   - A text longer than the room is cut, terminated, and the whole length
//     returned (as snprintf does), where _snprintf/_snwprintf return -1 and
//     leave the buffer unterminated.
#ifndef DUVURO_GUFORMAT_H
#define DUVURO_GUFORMAT_H

#include <cstdarg>

#include "duvuro/gutypes.h"

extern "C" {
// Formats into out, which holds room units including the terminator: at most
// room - 1 units are written and the text is always terminated when room > 0
// (room 0 with a null out only measures). Returns the length of the whole
// formatted text (what an unbounded target would hold, terminator excluded),
// or -1 for a refused format (%n, an unknown conversion, a conversion cut by
// the end of the format, a null format, a null out with room, a length above
// INT_MAX), in which case out holds what was written before it, terminated.
// The V forms copy args, so the caller's list is still unread afterwards.
DUVURO_API int GuVFormatW(GWCHAR* out, size_t room, const GWCHAR* format, va_list args);
DUVURO_API int GuFormatW(GWCHAR* out, size_t room, const GWCHAR* format, ...);
DUVURO_API int GuVFormatA(char* out, size_t room, const char* format, va_list args);
DUVURO_API int GuFormatA(char* out, size_t room, const char* format, ...);
} // extern "C"

extern "C" {
// The length estimate by which a string sizes its buffer before it formats
// into it (one walk over the format and the arguments; the list is copied,
// so args is still unread afterwards), with the traditional counts per
// conversion: 1 a character of the format, 2 a character conversion, a
// text's length (bounded by its precision), 32 an integer or a pointer
// (width plus precision when more), 128 %e and %g (likewise), precision +
// 312 %f whatever its width, 16 %a and %F, and 2 more for each '#'. It may
// fall short of what the formatter writes; a walk that meets a conversion
// the formatter refuses stops there. 0 for a null format; at most INT_MAX.
DUVURO_API int GuFormatEstimateW(const GWCHAR* format, va_list args);
DUVURO_API int GuFormatEstimateA(const char* format, va_list args);
} // extern "C"

#endif
