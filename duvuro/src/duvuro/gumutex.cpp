// The kernel mutex and its scoped holder.
#include "duvuro/gumutex.h"

#include "duvuro/detail/gutrace.h"
#include "duvuro/os/guos.h"

namespace os = duvuro::os;

namespace {

// Wraps one kernel mutex handle in an object and adds a scope-bound holder for it. A null m_hMutex
// means empty, and the operations test for that before they pass the handle to the system. Both
// kinds of wait reduce the system's result through WaitOutcome, so an abandoned mutex is handled
// in one place. The handle field has no protection of its own: creating or destroying must not
// overlap with other threads' use of the object.
const char kTraceFile[] = "duvuro/src/duvuro/gumutex.cpp";

// Timed waits' results.
enum : int32_t { kWaitFailed = 0, kWaitDone = 1, kWaitTimedOut = -1 };

inline os::SyncObject* Sync(void* handle) { return static_cast<os::SyncObject*>(handle); }

// The result of a wait, as the callers are given it. An abandoned mutex is
// owned by the caller now; it is given back at once, since the caller is
// told of a failure and will not release it.
int32_t WaitOutcome(void* handle, os::WaitResult r)
{
    switch (r) {
    case os::WaitResult::Signalled:
        return kWaitDone;
    case os::WaitResult::TimedOut:
        return kWaitTimedOut;
    case os::WaitResult::Abandoned:
        os::MutexRelease(Sync(handle));
        return kWaitFailed;
    default:
        return kWaitFailed;
    }
}

} // namespace

// Create's result is dropped here; after a failure the handle stays null, so Acquire returns false
// and GetHandle gives null.
GuMutex::GuMutex(bool create) : m_hMutex(nullptr)
{
    if (create)
        Create();
}

GuMutex::~GuMutex() { Destroy(); }

bool GuMutex::Create()
{
    // Closing comes first, unlike in CreateShared: an anonymous mutex has no name to keep alive,
    // and a failure below finds the field already null.
    Destroy();
    DUVURO_TRACE(4, g_VerboseModuleMutex, u"Create a new mutex");
    m_hMutex = os::MutexCreate(nullptr, nullptr);
    if (!m_hMutex) {
        DUVURO_TRACE(0, g_VerboseModuleMutex, u"Mutex creation failure");
        return false;
    }
    DUVURO_TRACE(6, g_VerboseModuleMutex, u"Mutex created successfully (handle=%p)", m_hMutex);
    return true;
}

bool GuMutex::CreateShared(GuSharedMutex* name, bool)
{
    if (!name)
        return false;
    DUVURO_TRACE(4, g_VerboseModuleMutex, u"Create a new shared mutex");
    if (!*name) {
        DUVURO_TRACE(0, g_VerboseModuleMutex, u"A shared mutex request to have a valid name on Windows platform !!!");
        return false;
    }
    void* shared = os::MutexCreate(name, nullptr);
    if (!shared) {
        DUVURO_TRACE(0, g_VerboseModuleMutex, u"Shared mutex creation failure");
        return false;
    }
    // The mutex held so far is closed only now, so that re-opening the same
    // name keeps the object alive in between.
    void* previous = m_hMutex;
    m_hMutex = shared;
    // The result of this close is ignored, since the new mutex is already in place.
    if (previous)
        CloseHandle(previous);
    DUVURO_TRACE(6, g_VerboseModuleMutex, u"Shared mutex created successfully (handle=%p)", m_hMutex);
    return true;
}

bool GuMutex::CloseHandle(void* handle)
{
    DUVURO_TRACE(4, g_VerboseModuleMutex, u"Destroy a mutex (handle=%p)", handle);
    return os::SyncClose(Sync(handle));
}

bool GuMutex::Destroy()
{
    if (!m_hMutex)
        return true;
    void* handle = m_hMutex;
    // Cleared before closing, so that even a failed close leaves the object empty and the
    // destructor cannot close the same handle twice.
    m_hMutex = nullptr;
    return CloseHandle(handle);
}

bool GuMutex::Acquire()
{
    if (!m_hMutex)
        return false;
    if (WaitOutcome(m_hMutex, os::SyncWait(Sync(m_hMutex), os::WaitForever)) != kWaitDone) {
        DUVURO_TRACE(0, g_VerboseModuleMutex, u"Failed to acquire the mutex (handle=%p)", m_hMutex);
        return false;
    }
    DUVURO_TRACE(6, g_VerboseModuleMutex, u"Mutex acquired successfully (handle=%p)", m_hMutex);
    return true;
}

int32_t GuMutex::TryAcquire(uint64_t milliseconds)
{
    if (!m_hMutex)
        return kWaitFailed;
    // Acquire reports only true or false, so this path never gives -1.
    if (milliseconds == os::WaitForever)
        return Acquire() ? kWaitDone : kWaitFailed;
    const int32_t result = WaitOutcome(m_hMutex, os::SyncWait(Sync(m_hMutex), milliseconds));
    DUVURO_TRACE(5, g_VerboseModuleMutex, u"TryAcquire = %d", result);
    return result;
}

bool GuMutex::Release()
{
    if (!m_hMutex)
        return false;
    if (!os::MutexRelease(Sync(m_hMutex))) {
        DUVURO_TRACE(1, g_VerboseModuleMutex, u"Failed to release the mutex");
        return false;
    }
    return true;
}

// ---- GuMutexLock -------------------------------------------------------------------

GuMutexLock::GuMutexLock(GuMutex* mutex) : m_pMutex(mutex), m_nStatus(NoLock)
{
    if (!mutex)
        return;
    if (mutex->Acquire()) {
        m_nStatus = Held;
    } else {
        m_nStatus = Failed;
        // With the pointer cleared, the destructor has nothing to release.
        m_pMutex = nullptr;
    }
}

GuMutexLock::~GuMutexLock()
{
    // Runs on the borrowed mutex, which must outlive the holder, and on the thread that built the
    // holder, because ownership belongs to a thread.
    if (m_pMutex && m_nStatus == Held)
        m_pMutex->Release();
    m_pMutex = nullptr;
}
