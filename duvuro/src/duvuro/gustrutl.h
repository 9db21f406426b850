// Plain utilities over terminated character strings, for code that works on
// raw buffers: searching an array of texts, splitting in place, splitting a
// command line, ASCII case-blind comparison, wildcard tests and matching,
// and in-place case change, fill and reversal. The A and W forms behave
// alike on bytes and on UTF-16 units; case folding is ASCII-only.
#ifndef DUVURO_GUSTRUTL_H
#define DUVURO_GUSTRUTL_H

#include <cstddef>

#include "duvuro/gutypes.h"

extern "C" {
// The first index from start (clamped to 0..count) whose text equals text,
// ordinally or ASCII case-blind; -1 when absent, for a null array or text,
// or a negative count. Null entries are passed over.
DUVURO_API int GuStrArrayFind(const GWCHAR** array, int count, const GWCHAR* text, bool caseSensitive, int start);

// Splitting. Each array of item pointers comes from GuMemAlloc, exactly
// sized, and is freed by the caller with GuMemFree; the items point into
// text. 0 (items untouched) for a null text or items; 0 with no array when
// there is no item or no memory.
//
// sep not 0: text is one string; each sep is overwritten with a zero and
// ends an item (kept when keepEmpty or not empty); the walk ends at the
// first end character or at the terminator. sep 0: text is a list of
// terminated strings, closed by an end character after a terminator (for
// end 0: by an empty string).
DUVURO_API int GuStrSplitWithNULL(GWCHAR* text, GWCHAR sep, GWCHAR end, GWCHAR*** items, bool keepEmpty);
// Item starts without changing the text: the text itself, then the unit
// after each sep (the unit after a sep is never a separator itself); each
// item runs on to the end of the text.
DUVURO_API int GuStrSplit(GWCHAR* text, GWCHAR sep, GWCHAR end, GWCHAR*** items);
// Arguments split in place at spaces (tabs, spaces and colons skipped before
// each); a double or single quote encloses an argument. 0 with *args null
// when there is none or no memory.
DUVURO_API int GuStrSplitCommandLine(GWCHAR* commandLine, GWCHAR*** args);

// -1 when either is null; else the first difference that is not an ASCII
// case difference decides by the raw codes (so "a" > "B" but "A" < "b", as
// the raw codes order them), a shorter text first.
DUVURO_API int GuStricmpA(const char* a, const char* b);
DUVURO_API int GuStricmpW(const GWCHAR* a, const GWCHAR* b);

// True when one of the first n characters (0: all) is * or ?.
DUVURO_API bool GuStringContainsWildcardA(const char* text, size_t n);
DUVURO_API bool GuStringContainsWildcardW(const GWCHAR* text, size_t n);

// The whole text matches the pattern: * any run (also empty), ? any one
// character, everything else itself; false when either is null. The i forms
// compare after ASCII lower-casing.
DUVURO_API bool GuStringMatchStringA(const char* pattern, const char* text);
DUVURO_API bool GuStringMatchStringW(const GWCHAR* pattern, const GWCHAR* text);
DUVURO_API bool GuStringMatchStringiA(const char* pattern, const char* text);
DUVURO_API bool GuStringMatchStringiW(const GWCHAR* pattern, const GWCHAR* text);

// In place; each returns its argument (null gives null).
DUVURO_API char* GuStrlwrA(char* text);
DUVURO_API GWCHAR* GuStrlwrW(GWCHAR* text);
DUVURO_API char* GuStruprA(char* text);
DUVURO_API GWCHAR* GuStruprW(GWCHAR* text);
// The first n characters, stopping at the terminator, become ch.
DUVURO_API char* GuStrnsetA(char* text, int ch, size_t n);
DUVURO_API GWCHAR* GuStrnsetW(GWCHAR* text, int ch, size_t n);
// Units (bytes) in reverse order, terminator in place.
DUVURO_API char* GuStrrevA(char* text);
DUVURO_API GWCHAR* GuStrrevW(GWCHAR* text);
} // extern "C"

#endif
