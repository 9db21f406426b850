// Dynamic libraries: LoadLibraryExW, GetProcAddress and FreeLibrary, with
// the last failure's code kept per thread.
#include <windows.h>

#include <cstring>
#include <string>
#include <utility>

#include "duvuro/os/guos.h"
#include "duvuro/os/library_hook.h"
#include "duvuro/os/win32/win32_text.h"

namespace duvuro {
namespace os {

namespace {

using detail::G;
using detail::W;

// GetLastError is overwritten by later calls of any kind, so each failure
// of ours keeps its own code.
thread_local DWORD t_lastError = 0;

void KeepFailure() { t_lastError = GetLastError(); }

} // namespace

LibraryHandle LibraryLoad(const GWCHAR* path)
{
    if (LibraryLoadHook hook = ::duvuro::os::detail::CurrentLibraryLoadHook())
        return hook(path);
    if (!path || !*path) {
        t_lastError = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    HMODULE library = LoadLibraryExW(W(path), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library)
        KeepFailure();
    return library;
}

LibraryHandle LibraryOfProgram() { return GetModuleHandleW(nullptr); }

void* LibrarySymbol(LibraryHandle library, const char* name)
{
    if (!library || !name)
        return nullptr;
    FARPROC found = GetProcAddress(static_cast<HMODULE>(library), name);
    if (!found) {
        KeepFailure();
        return nullptr;
    }
    // A function's address as a plain address, without a cast between
    // function and object pointers.
    void* address;
    static_assert(sizeof address == sizeof found, "an export's address fits a pointer");
    std::memcpy(&address, &found, sizeof address);
    return address;
}

LibraryHandle LibraryFindLoaded(const GWCHAR* name)
{
    if (!name || !*name) {
        t_lastError = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    HMODULE library = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, W(name), &library) || !library) {
        KeepFailure();
        return nullptr;
    }
    return library;
}

bool LibraryClose(LibraryHandle library)
{
    if (!library)
        return false;
    if (FreeLibrary(static_cast<HMODULE>(library)))
        return true;
    KeepFailure();
    return false;
}

bool LibraryErrorText(std::u16string* text)
{
    std::u16string found;
    wchar_t* message = nullptr;
    if (t_lastError != 0 &&
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, t_lastError, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                       reinterpret_cast<wchar_t*>(&message), 0, nullptr) &&
        message) {
        found = G(message);
        LocalFree(message);
    }
    const bool any = !found.empty();
    if (text)
        *text = std::move(found);
    return any;
}

} // namespace os
} // namespace duvuro
