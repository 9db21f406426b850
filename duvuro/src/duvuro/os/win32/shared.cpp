// Named shared-memory areas: page-file-backed file mappings of the session's
// namespace. A handle is the SharedArea pointer itself.
#include <windows.h>

#include <cerrno>

#include "duvuro/os/guos.h"
#include "duvuro/os/win32/win32_error.h"
#include "duvuro/os/win32/win32_text.h"

namespace duvuro {
namespace os {

namespace {

HANDLE H(SharedArea* area) { return reinterpret_cast<HANDLE>(area); }

bool NameGiven(const GWCHAR* name)
{
    if (!name || !*name) {
        errno = EINVAL;
        return false;
    }
    return detail::ObjectNameFits(name);
}

} // namespace

SharedArea* SharedMemoryCreate(const GWCHAR* name, uint64_t size)
{
    if (!NameGiven(name))
        return nullptr;
    if (size == 0) {
        errno = EINVAL;
        return nullptr;
    }
    HANDLE h = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, DWORD(size >> 32), DWORD(size),
                                  detail::W(name));
    const DWORD error = GetLastError();
    if (!h) {
        errno = detail::ErrnoOf(error);
        return nullptr;
    }
    // The system hands out the existing mapping of the name: that is not a
    // new area.
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(h);
        errno = EEXIST;
        return nullptr;
    }
    return reinterpret_cast<SharedArea*>(h);
}

SharedArea* SharedMemoryOpen(const GWCHAR* name)
{
    if (!NameGiven(name))
        return nullptr;
    HANDLE h = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, detail::W(name));
    if (!h) {
        detail::FailWithLastError();
        return nullptr;
    }
    return reinterpret_cast<SharedArea*>(h);
}

void* SharedMemoryMap(SharedArea* area, bool writable, uint64_t* size)
{
    if (!area) {
        errno = EINVAL;
        return nullptr;
    }
    void* view = MapViewOfFile(H(area), writable ? FILE_MAP_ALL_ACCESS : FILE_MAP_READ, 0, 0, 0);
    if (!view) {
        detail::FailWithLastError();
        return nullptr;
    }
    if (size) {
        // The view covers the whole mapping, in whole pages.
        MEMORY_BASIC_INFORMATION info;
        if (VirtualQuery(view, &info, sizeof info) != sizeof info) {
            UnmapViewOfFile(view);
            detail::FailWithLastError();
            return nullptr;
        }
        *size = uint64_t(info.RegionSize);
    }
    return view;
}

bool SharedMemoryFlush(void* at, uint64_t length)
{
    if (!at)
        return false;
    // A length of 0 would ask the system for the whole view.
    if (length == 0)
        return true;
    return FlushViewOfFile(at, SIZE_T(length)) != 0 || detail::FailWithLastError();
}

bool SharedMemoryUnmap(void* view, uint64_t)
{
    return view && (UnmapViewOfFile(view) != 0 || detail::FailWithLastError());
}

bool SharedMemoryClose(SharedArea* area)
{
    if (!area) {
        errno = EINVAL;
        return false;
    }
    return CloseHandle(H(area)) != 0 || detail::FailWithLastError();
}

} // namespace os
} // namespace duvuro
