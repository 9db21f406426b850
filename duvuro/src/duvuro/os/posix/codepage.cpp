// Code pages on POSIX: the ANSI code page is UTF-8, answered as code page
// 65001 answers on Windows.
#include <climits>
#include <cstring>

#include "duvuro/os/guos.h"
#include "duvuro/os/posix/posix_utf8.h"

namespace duvuro {
namespace os {

namespace {

bool Known(unsigned codePage) { return codePage == CodePageAnsi || codePage == CodePageUtf8; }

} // namespace

unsigned AnsiCodePage() { return CodePageUtf8; }

bool CodePageMaxCharSize(unsigned codePage, int* maxCharSize)
{
    if (!Known(codePage) || !maxCharSize)
        return false;
    *maxCharSize = 4;
    return true;
}

int MultiToWide(unsigned codePage, const char* src, int srcLen, GWCHAR* dst, int dstUnits)
{
    if (!Known(codePage) || !src || srcLen == 0 || srcLen < -1 || dstUnits < 0)
        return 0;
    size_t n = srcLen == -1 ? std::strlen(src) + 1 : size_t(srcLen);
    const unsigned char* u = reinterpret_cast<const unsigned char*>(src);
    std::u16string out;
    out.reserve(n);
    size_t i = 0;
    while (i < n)
        detail::AppendUtf16(&out, detail::DecodeUtf8(u, n, &i, detail::BadByte::Replace));
    if (!dst || dstUnits == 0)
        return int(out.size());
    if (out.size() > size_t(dstUnits))
        return 0;
    std::memcpy(dst, out.data(), out.size() * sizeof(GWCHAR));
    return int(out.size());
}

int WideToMulti(unsigned codePage, const GWCHAR* src, int srcLen, char* dst, int dstBytes)
{
    if (!Known(codePage) || !src || srcLen == 0 || srcLen < -1 || dstBytes < 0)
        return 0;
    size_t n = 0;
    if (srcLen == -1) {
        while (src[n])
            ++n;
        ++n;
    } else {
        n = size_t(srcLen);
    }
    // One pass writes while the bytes fit; too small a target answers 0, as
    // on Windows (what it holds then is unspecified).
    const size_t needed = detail::EncodeUtf8(src, n, dst, dst ? size_t(dstBytes) : 0);
    if (needed > size_t(INT_MAX))
        return 0;
    if (!dst || dstBytes == 0)
        return int(needed);
    return needed > size_t(dstBytes) ? 0 : int(needed);
}

} // namespace os
} // namespace duvuro
