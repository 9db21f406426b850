// Code pages through MultiByteToWideChar and WideCharToMultiByte.
#include <windows.h>

#include "duvuro/os/guos.h"
#include "duvuro/os/win32/win32_text.h"

namespace duvuro {
namespace os {

// Converts between code-page bytes and UTF-16 through the system's own calls, where a result of 0
// covers both refused arguments and a failed conversion.
unsigned AnsiCodePage() { return GetACP(); }

bool CodePageMaxCharSize(unsigned codePage, int* maxCharSize)
{
    CPINFO info;
    if (!maxCharSize || !GetCPInfo(codePage, &info))
        return false;
    *maxCharSize = int(info.MaxCharSize);
    return true;
}

int MultiToWide(unsigned codePage, const char* src, int srcLen, GWCHAR* dst, int dstUnits)
{
    // A length of -1 means a terminated source, whose terminator is converted and counted too.
    if (!src || srcLen == 0 || srcLen < -1 || dstUnits < 0)
        return 0;
    // A null destination forces the size to 0, which makes the call return the units needed.
    return MultiByteToWideChar(codePage, 0, src, srcLen, dst ? detail::W(dst) : nullptr, dst ? dstUnits : 0);
}

int WideToMulti(unsigned codePage, const GWCHAR* src, int srcLen, char* dst, int dstBytes)
{
    if (!src || srcLen == 0 || srcLen < -1 || dstBytes < 0)
        return 0;
    return WideCharToMultiByte(codePage, 0, detail::W(src), srcLen, dst, dst ? dstBytes : 0, nullptr, nullptr);
}

} // namespace os
} // namespace duvuro
