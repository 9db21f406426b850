// The translation result rings and the plain translation functions, which
// translate through the current application's manager.
#include "duvuro/localization/gulocutl.h"

#include <cstdarg>
#include <cstring>

#include "duvuro/detail/guformatspec.h"
#include "duvuro/detail/gutrace.h"
#include "duvuro/guapplication.h"
#include "duvuro/guconv.h"
#include "duvuro/guerrobj.h"
#include "duvuro/guformat.h"
#include "duvuro/gustring.h"
#include "duvuro/guwstr.h"

namespace {

const int kRingBuffers = 20;
const int kBufferUnits = 2048;
const char kTraceFile[] = "duvuro/src/duvuro/localization/gulocutl.cpp";

GWCHAR g_wideRing[kRingBuffers][kBufferUnits];
int g_wideNext = 0;
char g_narrowRing[kRingBuffers][kBufferUnits];
int g_narrowNext = 0;

GuLocManager* CurrentManager()
{
    GuApplication* app = GuApplication::GetCurrentApp();
    return app ? app->GetLocalizationManager() : nullptr;
}

GWCHAR* NextWide()
{
    GWCHAR* buffer = g_wideRing[g_wideNext];
    g_wideNext = (g_wideNext + 1) % kRingBuffers;
    buffer[0] = 0;
    return buffer;
}

char* NextNarrow()
{
    char* buffer = g_narrowRing[g_narrowNext];
    g_narrowNext = (g_narrowNext + 1) % kRingBuffers;
    buffer[0] = 0;
    return buffer;
}

const GWCHAR* LocalizeWideV(const GWCHAR* dictionary, const GWCHAR* format, va_list args)
{
    // The result buffer and, after it, the one that holds the translated
    // format.
    GWCHAR* result = NextWide();
    GWCHAR* translated = NextWide();
    if (!format)
        return result;
    GuTranslateStringW(format, translated, kBufferUnits, dictionary);
    // Mended: a dictionary that changes the conversions (or a translation
    // cut inside one) would make the formatter read arguments that the
    // caller did not pass, so such a translation gives way to the format.
    GuVFormatW(result, kBufferUnits, duvuro::detail::FormatsReadAlike(format, translated) ? translated : format, args);
    return result;
}

const char* LocalizeNarrowV(const char* dictionary, const char* format, va_list args)
{
    char* result = NextNarrow();
    char* translated = NextNarrow();
    if (!format)
        return result;
    GuTranslateStringA(format, translated, kBufferUnits, dictionary);
    GuVFormatA(result, kBufferUnits, duvuro::detail::FormatsReadAlike(format, translated) ? translated : format, args);
    return result;
}

} // namespace

const GWCHAR* GuLocalizeStringW(const GWCHAR* text) { return GuLocalizeStringExW(text, nullptr); }

const GWCHAR* GuLocalizeStringExW(const GWCHAR* text, const GWCHAR* dictionary)
{
    GWCHAR* buffer = NextWide();
    if (text)
        GuTranslateStringW(text, buffer, kBufferUnits, dictionary);
    return buffer;
}

const GWCHAR* GuLocalizeStringVW(const GWCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    const GWCHAR* result = LocalizeWideV(nullptr, format, args);
    va_end(args);
    return result;
}

const GWCHAR* GuLocalizeStringExVW(const GWCHAR* dictionary, const GWCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    const GWCHAR* result = LocalizeWideV(dictionary, format, args);
    va_end(args);
    return result;
}

const char* GuLocalizeStringA(const char* text) { return GuLocalizeStringExA(text, nullptr); }

const char* GuLocalizeStringExA(const char* text, const char* dictionary)
{
    char* buffer = NextNarrow();
    if (text)
        GuTranslateStringA(text, buffer, kBufferUnits, dictionary);
    return buffer;
}

const char* GuLocalizeStringVA(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const char* result = LocalizeNarrowV(nullptr, format, args);
    va_end(args);
    return result;
}

const char* GuLocalizeStringExVA(const char* dictionary, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const char* result = LocalizeNarrowV(dictionary, format, args);
    va_end(args);
    return result;
}

int GuTranslateStringW(const GWCHAR* text, GWCHAR* buffer, int size, const GWCHAR* dictionary)
{
    if (!text || !buffer)
        return GU_ERR_INVALID_ARGUMENT;
    if (GuLocManager* manager = size > 0 ? CurrentManager() : nullptr) {
        const int result = manager->TranslateString(dictionary, text, buffer, size);
        // A miss has copied the text and said so already.
        if (result == GU_ERR_NONE || result == GU_ERR_RESULT_TRUNCATED || result == GU_ERR_RESULT_NOT_FOUND)
            return result;
    }
    // The text itself, cut to the buffer. A size below 1 leaves no room
    // even for the terminator, so nothing is written.
    if (size > 0) {
        const size_t n = GuWcsNLen(text, size_t(size - 1));
        std::memcpy(buffer, text, n * sizeof(GWCHAR));
        buffer[n] = 0;
    }
    DUVURO_TRACE(1, g_VerboseModuleLocalization, u"Failed to find translation for %s", text);
    return GU_ERR_RESULT_NOT_FOUND;
}

namespace {

void CopyNarrowCut(const char* text, char* buffer, int size)
{
    size_t n = 0;
    while (n < size_t(size - 1) && text[n])
        ++n;
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

} // namespace

int GuTranslateStringA(const char* text, char* buffer, int size, const char* dictionary)
{
    // A null text is refused as in the wide form, rather than copied.
    if (!buffer || size <= 1 || !text)
        return GU_ERR_INVALID_ARGUMENT;
    if (GuLocManager* manager = CurrentManager()) {
        GuConversionAllocator convert;
        const GWCHAR* wideText = convert.AnsiToUnicode(text);
        const GWCHAR* wideDictionary = dictionary ? convert.AnsiToUnicode(dictionary) : nullptr;
        GuString translation;
        if (wideText && manager->GetTranslation(wideDictionary, wideText, translation)) {
            const char* narrow = translation.IsEmpty() ? "" : convert.UnicodeToAnsi(translation);
            if (narrow) {
                CopyNarrowCut(narrow, buffer, size);
                return GU_ERR_NONE;
            }
        }
        if (wideText) {
            // The manager has traced the miss.
            CopyNarrowCut(text, buffer, size);
            return GU_ERR_RESULT_NOT_FOUND;
        }
    }
    CopyNarrowCut(text, buffer, size);
    DUVURO_TRACE(1, g_VerboseModuleLocalization, u"Failed to find translation for %s",
                 static_cast<const GWCHAR*>(GuString(text)));
    return GU_ERR_RESULT_NOT_FOUND;
}
