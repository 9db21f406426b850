// Text conversion between 8-bit text (the ANSI code page, or UTF-8 when the
// UTF-8 switch is on), UTF-8 and UTF-16: the converter engine, its wrappers
// and the two ANSI entry points that strings, files and paths go through.
#ifndef DUVURO_GUCONV_H
#define DUVURO_GUCONV_H

#include "duvuro/gutypes.h"

// Results of the converter engine.
enum GuConversionResult {
    GuConversionOK = 0,    // the whole source range was converted
    GuSourceExhausted = 1, // the source ends inside a sequence (cursor at its first unit)
    GuTargetExhausted = 2, // no room for the next character, or the target filled up
    GuSourceIllegal = 3    // an ill-formed sequence, or a character the target cannot hold (strict)
};

// The engine's mode argument: 0 is strict, any other value lenient.
enum GuConversionMode { GuStrictConversion = 0, GuLenientConversion = 1 };

// ---- tables and the legality test of the Unicode reference converter -------
// Trailing bytes announced by a UTF-8 lead byte (0xF8-0xFB announce five
// bytes in all, 0xFC-0xFF six).
extern const unsigned char GuTrailingBytesForUTF8[256];
// What the accumulated bytes of a sequence exceed its code point by, by the
// number of trailing bytes.
extern const unsigned int GuOffsetsFromUTF8[6];
// The marks of a first byte, by the number of bytes in the sequence.
extern const unsigned char GuFirstByteMark[7];

// True when the length bytes at source form one legal UTF-8 sequence; any
// length other than 1 to 4 is illegal. Reads exactly length bytes.
bool GuIsLegalUTF8(const unsigned char* source, int length);

// ---- the engine ----------------------------------------------------------------
// Every member converts [*source, sourceEnd) into [*target, targetEnd) and
// leaves both cursors after what it converted (or at the sequence it stopped
// at). With a target it returns a GuConversionResult. A null target selects
// counting mode: nothing is written and the member returns the number of
// target bytes (not units) the conversion needs; the source cursor still
// shows where it stopped.
//
// 8-bit input: each legal UTF-8 sequence becomes its code point, any other
// byte the character of the same value (U+0080-U+00FF); a legal but
// incomplete sequence at the source end stops with 1. With a target the
// whole target range is zeroed first, and the member stops with 2 as soon as
// the last unit written fills the target, even when the source is also done.
int GuConvertAnsiToUTF16(const char** source, const char* sourceEnd, GWCHAR** target, GWCHAR* targetEnd, int mode);
// Bounded copy: 0 when the whole source was copied, 2 when the target filled
// first (what fitted is copied).
int GuConvertUTF16ToUTF16(const GWCHAR** source, const GWCHAR* sourceEnd, GWCHAR** target, GWCHAR* targetEnd);
// The reference converter's UTF-8 to UTF-16: 1 for an incomplete sequence at
// the end, 3 for an ill-formed one; room is tested before each character and
// a character that does not fit stops with 2 at that character.
int GuConvertUTF8ToUTF16(const char** source, const char* sourceEnd, GWCHAR** target, GWCHAR* targetEnd, int mode);
// 8-bit output: U+0000-U+00FF as the byte of the same value, any other
// character as its UTF-8 sequence. Pairs are joined; a high surrogate as the
// last unit stops with 1; an unpaired surrogate stops with 3 (strict) or is
// written as its three-byte UTF-8 form (lenient). A character that does not
// fit stops with 2 at that character.
int GuConvertUTF16ToAnsi(const GWCHAR** source, const GWCHAR* sourceEnd, char** target, char* targetEnd, int mode);
// As the previous member with every character as UTF-8 (1 to 4 bytes).
int GuConvertUTF16ToUTF8(const GWCHAR** source, const GWCHAR* sourceEnd, char** target, char* targetEnd, int mode);

// ---- wrappers (lenient; source length and target size in their units) -----------
// A source length of 0 or -1 (all bits) measures the source: 8-bit text to
// its zero byte and UTF-16 text to its zero unit, terminator included (a
// UTF-16 walk that meets an unpaired surrogate gives 0); UTF-8 text to its
// zero byte, terminator excluded, and only when all of it is legal UTF-8
// (else 0). Without a target (for byte sources: a null target with size 0)
// the result is the number of target BYTES needed; a byte source with a null
// target and a non-zero size gives 0. With a target the range is zeroed
// first and the result is the number of units written, or 0 when the engine
// reports anything but success.
DUVURO_API int GuAnsiToUTF16(const char* source, size_t sourceLen, GWCHAR* target, size_t targetUnits);
DUVURO_API int GuUTF8ToUTF16(const char* source, size_t sourceLen, GWCHAR* target, size_t targetUnits);
DUVURO_API int GuUTF16ToAnsi(const GWCHAR* source, size_t sourceLen, char* target, size_t targetBytes);
DUVURO_API int GuUTF16ToUTF8(const GWCHAR* source, size_t sourceLen, char* target, size_t targetBytes);

// ---- the ANSI entry points -------------------------------------------------------
// With the system conversion (the default) the text is taken up to its
// terminator (len unused) and converted by the platform's code-page function
// for the ANSI code page, or UTF-8 when the UTF-8 switch is on; the result is
// the units (bytes) written including the terminator, or needed when out is
// null, and 0 on failure. With GU_STRCONVINTERNAL_ENABLE the engine's
// wrappers do the work (GuUTF8ToUTF16/GuUTF16ToUTF8 with the UTF-8 switch,
// GuAnsiToUTF16/GuUTF16ToAnsi without) and the result is theirs.
int GuAnsiToUnicodeConv(const char* text, size_t len, GWCHAR* out, size_t outUnits);
int GuUnicodeToAnsiConv(const GWCHAR* text, size_t len, char* out, size_t outBytes);
// The system-conversion switch (not GU_STRCONVINTERNAL_ENABLE), read once.
bool GuUseSystemConversion();

#endif
