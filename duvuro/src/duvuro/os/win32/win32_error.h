// Win32 error codes as the runtime's errno values, so a caller reads the
// reason of a failed Win32 call where it reads that of a runtime call.
#ifndef DUVURO_OS_WIN32_ERROR_H
#define DUVURO_OS_WIN32_ERROR_H

#include <windows.h>

#include <cerrno>

namespace duvuro {
namespace os {
namespace detail {

inline int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_BUSY:
        return EBUSY;
    default:
        return EINVAL;
    }
}

// Sets errno from GetLastError and answers false, for a failed call.
inline bool FailWithLastError()
{
    errno = ErrnoOf(GetLastError());
    return false;
}

} // namespace detail
} // namespace os
} // namespace duvuro

#endif
