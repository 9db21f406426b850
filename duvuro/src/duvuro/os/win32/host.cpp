// The program and its host: computer name, executable, current and Desktop folders.
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "duvuro/guwstr.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/win32/win32_error.h"
#include "duvuro/os/win32/win32_text.h"

namespace duvuro {
namespace os {

namespace {

using detail::FailWithLastError;
using detail::G;
using detail::PathGiven;
using detail::W;

// The file name of a module (none: the executable), read whole however long.
bool ModuleFileName(HMODULE module, std::u16string* path)
{
    std::u16string buf(MAX_PATH, u'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(module, W(&buf[0]), DWORD(buf.size()));
        if (n == 0)
            return FailWithLastError();
        if (n < buf.size()) {
            buf.resize(n);
            if (path)
                *path = buf;
            return true;
        }
        buf.resize(buf.size() * 2);
    }
}

} // namespace

bool ComputerName(std::u16string* name)
{
    wchar_t buf[256];
    DWORD n = 256;
    if (!GetComputerNameW(buf, &n) || n == 0)
        return false;
    if (name)
        name->assign(G(buf), n);
    return true;
}

bool ExecutablePath(std::u16string* path) { return ModuleFileName(nullptr, path); }

bool LibraryModulePath(std::u16string* path)
{
    // The library is linked into executables, so a module of its name is
    // rare; without one the executable holds it.
    return ModuleFileName(GetModuleHandleA("duvuro"), path);
}

bool CurrentFolder(std::u16string* path)
{
    DWORD need = GetCurrentDirectoryW(0, nullptr);
    for (;;) {
        if (need == 0)
            return FailWithLastError();
        std::u16string buf(need, u'\0');
        DWORD n = GetCurrentDirectoryW(need, W(&buf[0]));
        if (n == 0)
            return FailWithLastError();
        if (n < need) {
            buf.resize(n);
            if (path)
                *path = buf;
            return true;
        }
        need = n + 1; // it grew meanwhile
    }
}

bool SetCurrentFolder(const GWCHAR* path)
{
    if (!PathGiven(path))
        return false;
    return SetCurrentDirectoryW(W(path)) ? true : FailWithLastError();
}

bool DesktopFolder(std::u16string* path)
{
    wchar_t buf[MAX_PATH + 1] = {};
    // S_FALSE names a folder that does not exist: still the answer, as on
    // POSIX, when the path came with it.
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, buf)) || !buf[0])
        return false;
    if (path)
        *path = G(buf);
    return true;
}

} // namespace os
} // namespace duvuro
