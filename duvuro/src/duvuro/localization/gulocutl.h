// Translation of the library's and the application's texts, with results in
// rings of static buffers so that a call can stand directly as an argument.
// A result stays valid until its buffer is taken again: at least 18 further
// calls of the same ring (one ring for the wide functions, one for the
// narrow ones). The rings are process-wide and not locked.
#ifndef DUVURO_LOCALIZATION_GULOCUTL_H
#define DUVURO_LOCALIZATION_GULOCUTL_H

#include "duvuro/gutypes.h"

extern "C" {
// The translation of text (an empty text for null), consulting the named
// dictionary first when one is given; an untranslated text comes back as it
// is. Results hold at most 2047 units.
DUVURO_API const GWCHAR* GuLocalizeStringW(const GWCHAR* text);
DUVURO_API const GWCHAR* GuLocalizeStringExW(const GWCHAR* text, const GWCHAR* dictionary);
// The arguments formatted with the translated format (the library's
// formatter), at most 2047 units. A translation whose conversions differ
// from the format's (duvuro::detail::FormatsReadAlike) is not used: the
// arguments are then formatted with the format itself. Each call takes two
// buffers of the ring.
DUVURO_API const GWCHAR* GuLocalizeStringVW(const GWCHAR* format, ...);
DUVURO_API const GWCHAR* GuLocalizeStringExVW(const GWCHAR* dictionary, const GWCHAR* format, ...);

// The narrow twins, on the narrow ring (at most 2047 bytes).
DUVURO_API const char* GuLocalizeStringA(const char* text);
DUVURO_API const char* GuLocalizeStringExA(const char* text, const char* dictionary);
DUVURO_API const char* GuLocalizeStringVA(const char* format, ...);
DUVURO_API const char* GuLocalizeStringExVA(const char* dictionary, const char* format, ...);

// Translates text into buffer (size units, terminator included), with a
// code of the error table (GuErrorCode, guerrobj.h): 0 translated, -3
// (GU_ERR_RESULT_TRUNCATED) translated but cut, -1 (GU_ERR_RESULT_NOT_FOUND)
// not found (the text itself is copied, cut to size - 1 and terminated), 5
// (GU_ERR_INVALID_ARGUMENT) for a null text or buffer (the buffer
// untouched); the narrow form also gives 5 for a size of 1 or less.
DUVURO_API int GuTranslateStringW(const GWCHAR* text, GWCHAR* buffer, int size, const GWCHAR* dictionary);
DUVURO_API int GuTranslateStringA(const char* text, char* buffer, int size, const char* dictionary);
} // extern "C"

#endif
