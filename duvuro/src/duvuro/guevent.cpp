// The auto-reset event.
#include "duvuro/guevent.h"

#include "duvuro/detail/gutrace.h"
#include "duvuro/os/guos.h"

namespace os = duvuro::os;

namespace {

// Wraps one system event handle, null while there is none, together with a companion mutex. Create
// and CreateShared fill the handle, Set and the waits use it, and Destroy, which the destructor
// also runs, closes it. Set and the waits fail at once on a null handle, so an object whose
// creation failed can still be called. Failures come back as return values and are traced.
const char kTraceFile[] = "duvuro/src/duvuro/guevent.cpp";

// Timed waits' results.
enum : int32_t { kWaitFailed = 0, kWaitDone = 1, kWaitTimedOut = -1 };

// The class holds its handle as void*, so its header needs no os header; the type is restored here
// for every os call that takes the handle.
inline os::SyncObject* Sync(void* handle) { return static_cast<os::SyncObject*>(handle); }

} // namespace

GU_IMPLEMENT_DYNCREATE(GuEvent, GuDynObject)

GuEvent::GuEvent(bool create) : m_hEvent(nullptr), m_mutex(false)
{
    if (create)
        Create();
}

GuEvent::~GuEvent() { Destroy(); }

bool GuEvent::Create()
{
    // The old event goes first, so a failed creation leaves the object empty, whereas CreateShared
    // keeps its old event on failure.
    Destroy();
    DUVURO_TRACE(4, g_VerboseModuleEvent, u"Create a new event");
    m_hEvent = os::EventCreate(nullptr, nullptr);
    if (!m_hEvent) {
        DUVURO_TRACE(0, g_VerboseModuleEvent, u"Event creation failure");
        return false;
    }
    DUVURO_TRACE(6, g_VerboseModuleEvent, u"Event created successfully (handle=%p)", m_hEvent);
    return true;
}

bool GuEvent::CreateShared(GuSharedEvent_t* name, bool)
{
    if (!name) {
        DUVURO_TRACE(0, g_VerboseModuleEvent, u"A shared event request to have a valid input hShared parameter !!!");
        return false;
    }
    DUVURO_TRACE(4, g_VerboseModuleEvent, u"Create a new shared event");
    void* shared = os::EventCreate(name, nullptr);
    if (!shared) {
        DUVURO_TRACE(0, g_VerboseModuleEvent, u"Shared event creation failure");
        return false;
    }
    // The event held so far is closed only now, so that re-opening the same
    // name keeps the object (and its signalled state) alive in between.
    void* previous = m_hEvent;
    m_hEvent = shared;
    if (previous) {
        DUVURO_TRACE(4, g_VerboseModuleEvent, u"Destroy an event (handle=%p)", previous);
        if (!os::SyncClose(Sync(previous)))
            DUVURO_TRACE(1, g_VerboseModuleEvent, u"Failed to destroy the event (handle=%p)", previous);
    }
    DUVURO_TRACE(6, g_VerboseModuleEvent, u"Shared event created successfully (handle=%p)", m_hEvent);
    return true;
}

bool GuEvent::Destroy()
{
    if (!m_hEvent)
        return true;
    DUVURO_TRACE(4, g_VerboseModuleEvent, u"Destroy an event (handle=%p)", m_hEvent);
    const bool closed = os::SyncClose(Sync(m_hEvent));
    if (!closed)
        DUVURO_TRACE(1, g_VerboseModuleEvent, u"Failed to destroy the event (handle=%p)", m_hEvent);
    m_mutex.Destroy();
    // Cleared even when closing failed: a second Destroy then returns true and does not close the
    // same handle twice.
    m_hEvent = nullptr;
    return closed;
}

bool GuEvent::Set()
{
    if (!m_hEvent)
        return false;
    if (!os::EventSet(Sync(m_hEvent))) {
        DUVURO_TRACE(0, g_VerboseModuleEvent, u"Failed to set the event (handle=%p)", m_hEvent);
        return false;
    }
    return true;
}

bool GuEvent::Wait()
{
    if (!m_hEvent)
        return false;
    if (os::SyncWait(Sync(m_hEvent), os::WaitForever) != os::WaitResult::Signalled) {
        DUVURO_TRACE(1, g_VerboseModuleEvent, u"Failed to wait for an event");
        return false;
    }
    return true;
}

int32_t GuEvent::TryWait(uint64_t milliseconds)
{
    // Wait makes its own null test, so this case can come before the one below; it never gives -1.
    if (milliseconds == os::WaitForever)
        return Wait() ? kWaitDone : kWaitFailed;
    if (!m_hEvent)
        return kWaitFailed;
    const os::WaitResult r = os::SyncWait(Sync(m_hEvent), milliseconds);
    // A timeout gives -1, which counts as true in a plain condition, so callers must compare with
    // 1.
    const int32_t result = r == os::WaitResult::Signalled  ? kWaitDone
                           : r == os::WaitResult::TimedOut ? kWaitTimedOut
                                                           : kWaitFailed;
    DUVURO_TRACE(5, g_VerboseModuleEvent, u"TryWait = %d", result);
    return result;
}

// Points to a member: never null, even with no mutex made, and valid only as long as this object.
GuMutex* GuEvent::GetMutex(bool create)
{
    if (create && !m_mutex.GetHandle())
        m_mutex.Create();
    return &m_mutex;
}
