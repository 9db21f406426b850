// Mutexes, semaphores and auto-reset events: the kernel's objects, named in
// the session's namespace. A handle is the SyncObject pointer itself.
#include <windows.h>

#include <cerrno>

#include "duvuro/os/guos.h"
#include "duvuro/os/win32/win32_error.h"
#include "duvuro/os/win32/win32_text.h"

namespace duvuro {
namespace os {

namespace {

// The longest wait one call of the system takes that is not INFINITE.
const DWORD kLongestSlice = 0xFFFFFFFEu;

HANDLE H(SyncObject* object) { return reinterpret_cast<HANDLE>(object); }
SyncObject* Object(HANDLE h) { return reinterpret_cast<SyncObject*>(h); }

// The name for the system: null for none (an empty name is none); false
// for one too long.
bool NameFor(const GWCHAR* name, const wchar_t** out)
{
    *out = nullptr;
    if (!name || !*name)
        return true;
    if (!detail::ObjectNameFits(name))
        return false;
    *out = detail::W(name);
    return true;
}

// The object a create call made or opened, with whether it existed.
SyncObject* Made(HANDLE h, bool* existed)
{
    const DWORD error = GetLastError();
    if (existed)
        *existed = h && error == ERROR_ALREADY_EXISTS;
    if (!h) {
        errno = detail::ErrnoOf(error);
        return nullptr;
    }
    return Object(h);
}

} // namespace

SyncObject* MutexCreate(const GWCHAR* name, bool* existed)
{
    const wchar_t* n;
    if (existed)
        *existed = false;
    if (!NameFor(name, &n))
        return nullptr;
    return Made(CreateMutexW(nullptr, FALSE, n), existed);
}

bool MutexRelease(SyncObject* mutex) { return mutex && ReleaseMutex(H(mutex)); }

SyncObject* SemaphoreCreate(const GWCHAR* name, int32_t initial, int32_t maximum, bool* existed)
{
    const wchar_t* n;
    if (existed)
        *existed = false;
    if (maximum <= 0 || initial < 0 || initial > maximum) {
        errno = EINVAL;
        return nullptr;
    }
    if (!NameFor(name, &n))
        return nullptr;
    return Made(CreateSemaphoreW(nullptr, initial, maximum, n), existed);
}

SyncObject* SemaphoreOpen(const GWCHAR* name, bool inheritable)
{
    const wchar_t* n;
    if (!NameFor(name, &n))
        return nullptr;
    if (!n) {
        errno = ENOENT;
        return nullptr;
    }
    return Made(OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, inheritable ? TRUE : FALSE, n), nullptr);
}

bool SemaphoreRelease(SyncObject* semaphore, int32_t count)
{
    if (!semaphore || count <= 0) {
        errno = EINVAL;
        return false;
    }
    return ReleaseSemaphore(H(semaphore), count, nullptr) != 0;
}

SyncObject* EventCreate(const GWCHAR* name, bool* existed)
{
    const wchar_t* n;
    if (existed)
        *existed = false;
    if (!NameFor(name, &n))
        return nullptr;
    return Made(CreateEventW(nullptr, FALSE, FALSE, n), existed);
}

bool EventSet(SyncObject* event) { return event && SetEvent(H(event)); }

WaitResult SyncWait(SyncObject* object, uint64_t milliseconds)
{
    if (!object)
        return WaitResult::Failed;
    // The system waits 32 bits of milliseconds at a time: a longer wait is
    // a chain of the longest ones.
    uint64_t left = milliseconds;
    DWORD r;
    for (;;) {
        const DWORD slice = milliseconds == WaitForever ? INFINITE : left > kLongestSlice ? kLongestSlice : DWORD(left);
        r = WaitForSingleObject(H(object), slice);
        if (r != WAIT_TIMEOUT || slice == INFINITE || left <= kLongestSlice)
            break;
        left -= slice;
    }
    switch (r) {
    case WAIT_OBJECT_0:
        return WaitResult::Signalled;
    case WAIT_ABANDONED:
        return WaitResult::Abandoned;
    case WAIT_TIMEOUT:
        return WaitResult::TimedOut;
    default:
        return WaitResult::Failed;
    }
}

bool SyncClose(SyncObject* object) { return object && CloseHandle(H(object)); }

} // namespace os
} // namespace duvuro
