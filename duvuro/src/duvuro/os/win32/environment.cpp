// Process environment through the wide Win32 calls; names are case-blind.
#include <windows.h>

#include "duvuro/guwstr.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/win32/win32_text.h"

namespace duvuro {
namespace os {

using detail::G;
using detail::W;

bool EnvGet(const GWCHAR* name, std::u16string* value)
{
    if (!name || !*name)
        return false;
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(W(name), nullptr, 0);
    if (n == 0) {
        // An empty value answers 0 too, but without an error.
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND)
            return false;
        if (value)
            value->clear();
        return true;
    }
    std::u16string v(n, u'\0');
    DWORD got = GetEnvironmentVariableW(W(name), W(&v[0]), n);
    if (got >= n)
        return false;
    v.resize(got);
    if (value)
        *value = v;
    return true;
}

bool EnvSet(const GWCHAR* name, const GWCHAR* value)
{
    if (!name || !*name || GuWcsChr(name, u'='))
        return false;
    return SetEnvironmentVariableW(W(name), value ? W(value) : nullptr) != 0;
}

std::vector<std::u16string> EnvList()
{
    std::vector<std::u16string> out;
    wchar_t* block = GetEnvironmentStringsW();
    if (!block)
        return out;
    for (const wchar_t* p = block; *p;) {
        size_t n = GuWcsLen(G(p));
        // Entries of the drive-letter kind ("=C:=C:\...") are not variables.
        if (*p != L'=')
            out.emplace_back(G(p), n);
        p += n + 1;
    }
    FreeEnvironmentStringsW(block);
    return out;
}

} // namespace os
} // namespace duvuro
