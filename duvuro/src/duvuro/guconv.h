// Text conversion between 8-bit text (the ANSI code page, or UTF-8 when the
// UTF-8 switch is on), UTF-8, UTF-16 and UTF-32: the converter engine, its
// wrappers, the two ANSI entry points that strings, files and paths go
// through, the scratch GuConversionAllocator, and the stepping, legality,
// byte-order-mark and text-kind utilities.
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

// UTF-32 text is a sequence of unsigned 32-bit units in the machine's order.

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
// The 8-bit decoding rule: each legal UTF-8 sequence becomes its code point,
// any other byte the character of the same value (U+0080-U+00FF, as the "C"
// locale decodes it). The 8-bit output rule: U+0000-U+00FF as the byte of
// the same value, any other character as its UTF-8 sequence (U+FFFD for a
// value above U+10FFFF); a character that does not fit stops with 2 at that
// character, never half written.
//
// 8-bit to UTF-16: a legal but incomplete sequence at the source end stops
// with 1. With a target the whole target range is zeroed first, and the
// member stops with 2 as soon as the last unit written fills the target,
// even when the source is also done.
int GuConvertAnsiToUTF16(const char** source, const char* sourceEnd, GWCHAR** target, GWCHAR* targetEnd, int mode);
// 8-bit to UTF-32, one unit per character, otherwise as the previous member
// (a final 0xE9 followed by the terminator is U+00E9; only a legal but
// incomplete sequence at the source end stops with 1).
int GuConvertAnsiToUTF32(const char** source, const char* sourceEnd, unsigned** target, unsigned* targetEnd, int mode);
// 8-bit to UTF-8: legal sequences are copied unchanged, any other byte is
// written as the UTF-8 form of its character; the end rule of the 8-bit to
// UTF-16 member; no zeroing and no stop on an exact fit.
int GuConvertAnsiToUTF8(const char** source, const char* sourceEnd, char** target, char* targetEnd, int mode);
// Bounded copies: 0 when the whole source was copied, 2 when the target
// filled first (what fitted is copied).
int GuConvertAnsiToAnsi(const char** source, const char* sourceEnd, char** target, char* targetEnd);
int GuConvertUTF16ToUTF16(const GWCHAR** source, const GWCHAR* sourceEnd, GWCHAR** target, GWCHAR* targetEnd);
// UTF-16 to 8-bit text (the output rule) and to UTF-8. Pairs are joined; a
// high surrogate as the last unit stops with 1; an unpaired surrogate stops
// with 3 (strict) or is written as its three-byte UTF-8 form (lenient).
int GuConvertUTF16ToAnsi(const GWCHAR** source, const GWCHAR* sourceEnd, char** target, char* targetEnd, int mode);
int GuConvertUTF16ToUTF8(const GWCHAR** source, const GWCHAR* sourceEnd, char** target, char* targetEnd, int mode);
// Pairs joined, a final high surrogate stops with 1; an unpaired surrogate
// stops with 3 (strict) or is copied as it is (lenient).
int GuConvertUTF16ToUTF32(const GWCHAR** source, const GWCHAR* sourceEnd, unsigned** target, unsigned* targetEnd,
                          int mode);
// UTF-32 to 8-bit text by the output rule; a surrogate value stops with 3
// (strict) or is written as its three-byte form (lenient).
int GuConvertUTF32ToAnsi(const unsigned** source, const unsigned* sourceEnd, char** target, char* targetEnd, int mode);
// Room is tested before each character (2). A surrogate value stops with 3
// (strict) or becomes U+FFFD (lenient); a value above U+10FFFF is skipped,
// the rest converted and 3 returned at the end (strict), or becomes U+FFFD
// (lenient).
int GuConvertUTF32ToUTF16(const unsigned** source, const unsigned* sourceEnd, GWCHAR** target, GWCHAR* targetEnd,
                          int mode);
// A surrogate value stops with 3 (strict) or is written (lenient); a value
// above U+10FFFF is written as U+FFFD and the member ends with 3 after
// converting the rest.
int GuConvertUTF32ToUTF8(const unsigned** source, const unsigned* sourceEnd, char** target, char* targetEnd, int mode);
// UTF-8 to 8-bit text by the output rule. It stops without error (0) at the
// first incomplete or ill-formed sequence, and with 2 at a character that
// does not fit the target; the cursors show how far it went.
int GuConvertUTF8ToAnsi(const char** source, const char* sourceEnd, char** target, char* targetEnd);
// The reference converter's UTF-8 to UTF-16 and UTF-32: 1 for an incomplete
// sequence at the end, 3 for an ill-formed one; room is tested before each
// character and a character that does not fit stops with 2 at that
// character.
int GuConvertUTF8ToUTF16(const char** source, const char* sourceEnd, GWCHAR** target, GWCHAR* targetEnd, int mode);
int GuConvertUTF8ToUTF32(const char** source, const char* sourceEnd, unsigned** target, unsigned* targetEnd, int mode);

extern "C" {
// ---- wrappers (lenient; source length and target size in their units) -----------
// A source length of 0 or -1 (all bits) measures the source: 8-bit text to
// its zero byte and UTF-16 text to its zero unit, terminator included (a
// UTF-16 walk that meets an unpaired surrogate gives 0); UTF-32 text to its
// zero unit and UTF-8 text to its zero byte, terminator excluded, UTF-8 only
// when all of it is legal (else 0). A measured length of 0 gives 0.
// Without a target (for byte sources, the 8-bit and UTF-8 ones: a null
// target with size 0) the result is the number of target BYTES needed; a
// byte source with a null target and a non-zero size gives 0. With a target
// the range is zeroed first and the result is the number of units (bytes)
// written, or 0 when the engine reports anything but success.
DUVURO_API int GuAnsiToUTF16(const char* source, size_t sourceLen, GWCHAR* target, size_t targetUnits);
DUVURO_API int GuAnsiToUTF32(const char* source, size_t sourceLen, unsigned* target, size_t targetUnits);
DUVURO_API int GuAnsiToUTF8(const char* source, size_t sourceLen, char* target, size_t targetBytes);
DUVURO_API int GuUTF16ToAnsi(const GWCHAR* source, size_t sourceLen, char* target, size_t targetBytes);
DUVURO_API int GuUTF16ToUTF32(const GWCHAR* source, size_t sourceLen, unsigned* target, size_t targetUnits);
DUVURO_API int GuUTF16ToUTF8(const GWCHAR* source, size_t sourceLen, char* target, size_t targetBytes);
DUVURO_API int GuUTF32ToAnsi(const unsigned* source, size_t sourceLen, char* target, size_t targetBytes);
DUVURO_API int GuUTF32ToUTF16(const unsigned* source, size_t sourceLen, GWCHAR* target, size_t targetUnits);
DUVURO_API int GuUTF32ToUTF8(const unsigned* source, size_t sourceLen, char* target, size_t targetBytes);
DUVURO_API int GuUTF8ToAnsi(const char* source, size_t sourceLen, char* target, size_t targetBytes);
DUVURO_API int GuUTF8ToUTF16(const char* source, size_t sourceLen, GWCHAR* target, size_t targetUnits);
DUVURO_API int GuUTF8ToUTF32(const char* source, size_t sourceLen, unsigned* target, size_t targetUnits);
} // extern "C"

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
// The start-up probe, run once by library start-up: makes
// QUELT_MB_UTF8_ENABLE an alias of GU_UTF8CODEPAGE_ENABLE, gives the latter
// a value (whether the ANSI code page is multi-byte) when it has none, and
// caches the UTF-8 switch from it. Always true.
bool GuInitUtf8CodePage();

// ---- GuConversionAllocator ---------------------------------------------------------
// A scratch converter for the span of one call: every result it hands out
// is owned by the object and valid until it is destroyed (with
// GU_STRCONVALLOCATOR_ENABLE on, results come from the string conversion
// ring instead and live until the ring reuses them). Null text, and an
// exhausted heap, give null. Used by one thread, as a local object.
class DUVURO_API GuConversionAllocator {
public:
    GuConversionAllocator() : m_pHead(nullptr) {}
    ~GuConversionAllocator();

    GuConversionAllocator(const GuConversionAllocator&) = delete;
    GuConversionAllocator& operator=(const GuConversionAllocator&) = delete;

    // n bytes owned by the object (8-byte aligned).
    void* Allocate(size_t n);
    // Narrow text (ANSI code page, or UTF-8 by the switch) and back, by the
    // ANSI entry points.
    GWCHAR* AnsiToUnicode(const char* text);
    char* UnicodeToAnsi(const GWCHAR* text);
    // UTF-8 forms; len in source units, 0 or -1 up to the terminator, which
    // is converted too. Null when nothing converts.
    char* AnsiToUtf8(const char* text, int len);
    char* UnicodeToUtf8(const GWCHAR* text, int len);
    // The conversions behind the library's text macros: a narrow argument
    // where wide text is expected is reported to developers (level 4) and
    // converted all the same.
    char* GCHARToAnsi(const char* text, const char* file, int line);
    char* GCHARToAnsi(const GWCHAR* text, const char* file, int line);
    GWCHAR* GCHARToUnicode(const char* text, const char* file, int line);
    GWCHAR* GCHARToUnicode(const GWCHAR* text, const char* file, int line);

private:
    // Each block of the chain: the link to the next one, then the caller's
    // bytes from offset 8.
    struct Block {
        Block* next;
    };
    Block* m_pHead;
};

extern "C" {
// ---- stepping and legality utilities ------------------------------------------------------
// Whether the byte at p may lead a sequence: true unless it announces six
// bytes (0xFC-0xFF); false for null.
DUVURO_API bool GuIsMultiByteLead(const char* p);
// p advanced by the length its lead byte announces (1 to 5; 1 for
// 0xFC-0xFF); null for null. The bytes stepped over are not looked at.
DUVURO_API const char* GuMultiByteInc(const char* p);
// Sequences before the terminator, stepped as GuMultiByteInc steps but never
// past the terminator; 0 for null.
DUVURO_API size_t GuMultiByteLen(const char* p);
// Bytes before the terminator when every sequence before it is legal UTF-8,
// else 0 (also for null).
DUVURO_API size_t GuMultiByteSize(const char* p);
// p advanced over one character: 2 units over a surrogate pair, else 1;
// null for null.
DUVURO_API const GWCHAR* GuWideInc(const GWCHAR* p);
// Characters before the terminator, a surrogate pair counting as one; 0 for
// null.
DUVURO_API size_t GuWideLen(const GWCHAR* p);
// Steps through len bytes (0: to the terminator) by the lengths the lead
// bytes announce (five- and six-byte leads step one byte) without looking at
// the bytes after a lead; a last sequence that runs past the end gives true
// in lenient and false in strict mode; anything else true. False for null.
DUVURO_API bool GuUTF8IsLegalSequence(const char* p, size_t len, bool strict);
// Whether byteCount bytes (0: up to a zero unit) hold UTF-16 (UTF-32) units
// in the machine's order with every surrogate paired (UTF-32: and no value
// above U+10FFFF). At an illegal unit the answer is false in strict mode, for
// a walk to a zero unit, or when it is not the last unit; an illegal last
// unit of a bounded lenient walk (a pair cut by the end) ends the walk.
// True when at least one legal unit was seen; false for null. The data need
// not be aligned.
DUVURO_API bool GuUTF16IsLegalSequence(const void* p, size_t byteCount, bool strict);
DUVURO_API bool GuUTF32IsLegalSequence(const unsigned* p, size_t byteCount, bool strict);

// ---- byte-order marks and the text-kind sniffer ---------------------------------------------
// The encoding codes of GuMemFile.
enum : int {
    GuEncodingNone = 0x00,
    GuEncodingAnsi = 0x01,
    GuEncodingUTF8 = 0x02,
    GuEncodingUTF16LE = 0x13,
    GuEncodingUTF16BE = 0x23,
    GuEncodingUTF32LE = 0x14,
    GuEncodingUTF32BE = 0x24
};
// The encoding that a byte-order mark at data names (UTF-8, UTF-32 LE,
// UTF-32 BE, UTF-16 LE, UTF-16 BE tested in that order, so FF FE 00 00 is
// UTF-32), or 0; *bomLength (when given) gets the mark's length, else 0.
DUVURO_API int GuDetectBom(const unsigned char* data, size_t size, size_t* bomLength);

// The finding bits of GuStringIsUnicode.
enum : int {
    GuTextMostlyBelow256 = 0x02, // more than half of the 16-bit units are below 256
    GuTextUTF8 = 0x04,
    GuTextUTF16 = 0x08,
    GuTextUTF32 = 0x10,
    GuTextBom = 0x20,
    GuTextZeroUnit = 0x40, // a zero 16-bit unit is present
    GuTextOddCount = 0x80,
    GuTextTooShort = 0x100, // fewer than two bytes
    GuTextBigEndianBom = 0x200
};
// p past the mark of the kind that flags (a GuStringIsUnicode result)
// names: UTF-8 alone 3 bytes, UTF-16 2, UTF-32 4, anything else 0. Null for
// null.
DUVURO_API const void* GuStringSkipBOM(unsigned flags, const void* p);
// Sniffs the first 256 bytes at most. *flags selects the tests on entry
// (null: all, 0xFF) and holds the findings within the selection on return.
// With no mark found, the UTF-8 test (every sequence legal UTF-8 and no zero
// byte; a sequence cut by the 256-byte window counts as legal) comes first;
// only when it fails are UTF-32 and then UTF-16 tried, leniently. True when
// the findings have neither 0x80 nor 0x100 and any of 0x01-0x40.
DUVURO_API bool GuStringIsUnicode(const void* data, int byteCount, int* flags);
} // extern "C"

#endif
