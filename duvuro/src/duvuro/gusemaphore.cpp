// The kernel semaphore.
#include "duvuro/gusemaphore.h"

#include "duvuro/detail/gutrace.h"
#include "duvuro/os/guos.h"

namespace os = duvuro::os;

namespace {

// Wraps one counting semaphore of the operating system behind a handle that Create or CreateShared
// obtains and Destroy gives up. Both makers drop the current semaphore first, so an object holds
// at most one, and a failed call leaves it with none. The waits and Release work on that handle
// and report failure while it is null. The os calls do the real work; the code here turns their
// outcomes into result numbers and traces them.
const char kTraceFile[] = "duvuro/src/duvuro/gusemaphore.cpp";

// Results of Create and CreateShared.
enum : int32_t { kCreated = 1, kRefused = -1, kBadName = -2 };
// Timed waits' results.
enum : int32_t { kWaitFailed = 0, kWaitDone = 1, kWaitTimedOut = -1 };

inline os::SyncObject* Sync(void* handle) { return static_cast<os::SyncObject*>(handle); }

} // namespace

GuSemaphore::GuSemaphore() : m_hSemaphore(nullptr), m_bAnonymous(0), m_bShared(0) {}

GuSemaphore::GuSemaphore(const GWCHAR* name, int32_t initialCount)
    : m_hSemaphore(nullptr), m_bAnonymous(0), m_bShared(0)
{
    Create(name, initialCount);
}

GuSemaphore::~GuSemaphore() { Destroy(); }

int32_t GuSemaphore::Create(const GWCHAR* name, int32_t initialCount)
{
    // The old semaphore goes before the name is checked, so even a -2 for "x" leaves the object
    // without one, while m_name still holds the earlier name.
    Destroy();
    DUVURO_TRACE(3, g_VerboseModuleSemaphore, u"Create a new semaphore");
    if (name && *name && *name != u'/')
        return kBadName;
    m_name = name ? name : u"";
    m_bAnonymous = m_name.IsEmpty() ? 1 : 0;
    bool existed = false;
    // The count is passed as both start and maximum: after Create(u"/x", 3) three units can be
    // taken, and a Release before the first Acquire would pass 3 and is refused.
    void* handle = os::SemaphoreCreate(m_bAnonymous ? nullptr : name, initialCount, initialCount, &existed);
    // A handle to a semaphore that was already there is closed again, so that success means a new
    // one with the count asked for.
    if (handle && existed) {
        os::SyncClose(Sync(handle));
        handle = nullptr;
    }
    if (!handle) {
        DUVURO_TRACE(0, g_VerboseModuleSemaphore, u"Semaphore creation failure");
        return kRefused;
    }
    m_hSemaphore = handle;
    DUVURO_TRACE(6, g_VerboseModuleSemaphore, u"Semaphore created successfully (handle=%p)", m_hSemaphore);
    return kCreated;
}

int32_t GuSemaphore::CreateShared(void* name, int32_t initialCount)
{
    Destroy();
    if (!name)
        return kBadName;
    DUVURO_TRACE(3, g_VerboseModuleSemaphore, u"Create a new semaphore");
    const GWCHAR* text = static_cast<const GWCHAR*>(name);
    m_bAnonymous = 1;
    bool existed = false;
    // existed stays false on the opening path, so the check below closes only what a create call
    // found already there.
    void* handle = initialCount > 0 ? os::SemaphoreCreate(text, initialCount, initialCount, &existed)
                                    : os::SemaphoreOpen(text, true);
    if (handle && existed) {
        os::SyncClose(Sync(handle));
        handle = nullptr;
    }
    if (!handle) {
        DUVURO_TRACE(0, g_VerboseModuleSemaphore, u"Semaphore creation failure");
        return kRefused;
    }
    m_hSemaphore = handle;
    m_bAnonymous = 0;
    m_bShared = 1;
    DUVURO_TRACE(6, g_VerboseModuleSemaphore, u"Semaphore created successfully (handle=%p)", m_hSemaphore);
    return kCreated;
}

bool GuSemaphore::Destroy()
{
    if (!m_hSemaphore)
        return true;
    DUVURO_TRACE(4, g_VerboseModuleSemaphore, u"Destroy a semaphore(handle=%p)", m_hSemaphore);
    const bool closed = os::SyncClose(Sync(m_hSemaphore));
    // Cleared even when closing failed, so that the destructor or the next Create does not close
    // the same handle twice.
    m_hSemaphore = nullptr;
    m_bAnonymous = 0;
    m_bShared = 0;
    return closed;
}

bool GuSemaphore::Acquire()
{
    if (!m_hSemaphore)
        return false;
    if (os::SyncWait(Sync(m_hSemaphore), os::WaitForever) != os::WaitResult::Signalled) {
        DUVURO_TRACE(0, g_VerboseModuleSemaphore, u"Failed to acquire the semaphore (handle=%p)", m_hSemaphore);
        return false;
    }
    DUVURO_TRACE(5, g_VerboseModuleSemaphore, u"Semaphore has been acquired successfully (handle=%p)", m_hSemaphore);
    return true;
}

int32_t GuSemaphore::TryAcquire(uint64_t milliseconds)
{
    if (milliseconds == os::WaitForever)
        return Acquire() ? kWaitDone : kWaitFailed;
    if (!m_hSemaphore)
        return kWaitFailed;
    const os::WaitResult r = os::SyncWait(Sync(m_hSemaphore), milliseconds);
    // An outcome that is neither a unit taken nor a timeout counts as failure, 0.
    const int32_t result = r == os::WaitResult::Signalled  ? kWaitDone
                           : r == os::WaitResult::TimedOut ? kWaitTimedOut
                                                           : kWaitFailed;
    if (result == kWaitDone)
        DUVURO_TRACE(5, g_VerboseModuleSemaphore, u"Semaphore has been acquired successfully (handle=%p)",
                     m_hSemaphore);
    else
        DUVURO_TRACE(5, g_VerboseModuleSemaphore, u"TryAcquire = %d", result);
    return result;
}

bool GuSemaphore::Release(int32_t count)
{
    if (!m_hSemaphore)
        return false;
    if (!os::SemaphoreRelease(Sync(m_hSemaphore), count)) {
        DUVURO_TRACE(1, g_VerboseModuleSemaphore, u"Failed to release the semaphore");
        return false;
    }
    DUVURO_TRACE(5, g_VerboseModuleSemaphore, u"Semaphore has been released successfully (handle=%p)", m_hSemaphore);
    return true;
}

// Destroy keeps m_name, so the name outlives the semaphore; CreateShared leaves it alone too.
const GWCHAR* GuSemaphore::GetName() const { return m_name.IsEmpty() ? nullptr : (const GWCHAR*)m_name; }
