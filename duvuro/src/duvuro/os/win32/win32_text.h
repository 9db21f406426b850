// UTF-16 crosses into Win32 as wchar_t, which is the same 16-bit unit.
#ifndef DUVURO_OS_WIN32_TEXT_H
#define DUVURO_OS_WIN32_TEXT_H

#include <cerrno>
#include <string>

#include "duvuro/gutypes.h"

namespace duvuro {
namespace os {
namespace detail {

static_assert(sizeof(wchar_t) == sizeof(GWCHAR), "Win32 wide text is UTF-16");

inline const wchar_t* W(const GWCHAR* s) { return reinterpret_cast<const wchar_t*>(s); }
inline wchar_t* W(GWCHAR* s) { return reinterpret_cast<wchar_t*>(s); }
inline const GWCHAR* G(const wchar_t* s) { return reinterpret_cast<const GWCHAR*>(s); }
inline GWCHAR* G(wchar_t* s) { return reinterpret_cast<GWCHAR*>(s); }

// As long a name of a shared object (lock, shared-memory area) as the
// POSIX side takes, so that both refuse alike.
const size_t kLongestObjectName = 260;

// Whether a shared object's name is short enough; false (errno
// ENAMETOOLONG) for a longer one.
inline bool ObjectNameFits(const GWCHAR* name)
{
    size_t units = 0;
    while (name[units])
        ++units;
    if (units > kLongestObjectName) {
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}

// Whether a path argument is there to be passed on; false (errno ENOENT)
// for a null or empty path.
inline bool PathGiven(const GWCHAR* path)
{
    if (path && *path)
        return true;
    errno = ENOENT;
    return false;
}

} // namespace detail
} // namespace os
} // namespace duvuro

#endif
