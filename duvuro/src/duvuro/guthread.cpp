// The thread class, its start routine and the thread manager's plain
// functions.
#include "duvuro/guthread.h"

#include "duvuro/detail/gutrace.h"
#include "duvuro/guvariable.h"
#include "duvuro/os/guos.h"

namespace os = duvuro::os;

namespace {

const char kTraceFile[] = "duvuro/src/duvuro/guthread.cpp";

// Results of the control requests.
enum : int32_t { kDone = 0, kAsked = 1, kNoThread = -1, kRefused = -2, kRefusedHard = -3 };
// Timed waits' results.
enum : int32_t { kWaitFailed = 0, kWaitDone = 1, kWaitTimedOut = -1 };

// The fixed polling of the requests that wait.
const uint64_t kPollMs = 100;
const int kAbortPolls = 300;
const int kSuspendPolls = 150;
const uint64_t kSuspendSliceMs = 1000;
const uint64_t kYieldMs = 1;

inline os::ThreadHandle* Thread(void* handle) { return static_cast<os::ThreadHandle*>(handle); }

// The platform's priority of each level (index = GuThreadPriority_t).
int PlatformPriority(GuThreadPriority_t priority)
{
    static const int kLevels[] = {-2, -1, 0, 1, 2};
    return priority >= 0 && priority <= 4 ? kLevels[priority] : 0;
}

bool IsLiveRunState(int32_t state) { return state >= GU_THREAD_STATE_STARTING && state <= GU_THREAD_STATE_BUSY; }

bool IsSuspensionState(int32_t control)
{
    return control == GU_THREAD_CONTROL_SUSPEND_REQUESTED || control == GU_THREAD_CONTROL_SUSPENDED;
}

// Whether a thread in these states can still honour a request: it has not
// returned from OnRun yet. While it starts, the control state may still be
// the one an earlier run ended with.
bool TakesRequests(int32_t run, int32_t control)
{
    return run == GU_THREAD_STATE_STARTING || (IsLiveRunState(run) && control <= GU_THREAD_CONTROL_SUSPENDED);
}

// The thread manager's record: written once by GuThreadManagerInitialize;
// atomic, since any thread may read it meanwhile.
std::atomic<bool> g_managerInitialised{false};
std::atomic<os::ThreadHandle*> g_mainThread{nullptr};
std::atomic<int> g_processorCount{1};
std::atomic<int> g_mainCpu{-1};
std::atomic<int> g_maximumThreads{-1};
// -1 until read, then 0 or 1.
std::atomic<int> g_threadVerbose{-1};

} // namespace

GuThread::GuThread(bool start, size_t stackSize)
    : m_hThread(nullptr),
      m_nIdentifier(0),
      m_nPriority(GU_THREAD_PRIORITY_NORMAL),
      m_resume(false),
      m_lock(false),
      m_nRunState(GU_THREAD_STATE_NOT_RUNNING),
      m_nControlState(GU_THREAD_CONTROL_NONE),
      m_nStackSize(stackSize),
      m_bAutoDelete(false),
      m_pCallback(nullptr),
      m_pCallbackData(nullptr)
{
    if (start)
        Start();
}

GuThread::~GuThread()
{
    const bool own = IsActiveThread();
    if (!own && m_lock.GetHandle()) {
        // The owner destroys the object now: the thread must not as well.
        GuCriticalSectionLock hold(&m_lock);
        if (IsLiveRunState(m_nRunState.load()))
            m_bAutoDelete = false;
    }
    Abort(true, false);
    void* handle = m_hThread.load();
    if (handle) {
        // The thread may still be on its way out (or have ignored the
        // abort): the object must outlive it.
        if (!own) {
            if (IsAlive())
                DUVURO_TRACE(1, g_VerboseModuleThread, u"The thread did not end on request: waiting for its end");
            os::ThreadWait(Thread(handle), os::WaitForever);
        }
        os::ThreadClose(Thread(handle));
        m_hThread.store(nullptr);
    }
    m_resume.Destroy();
    m_lock.Destroy();
}

bool GuThread::HasLiveHandle() const { return m_hThread.load() && IsLiveRunState(m_nRunState.load()); }

bool GuThread::IsAlive() const { return HasLiveHandle(); }

bool GuThread::IsRunning() const
{
    const int32_t state = m_nRunState.load();
    return m_hThread.load() && (state == GU_THREAD_STATE_RUNNING || state == GU_THREAD_STATE_BUSY);
}

bool GuThread::IsSuspending() const
{
    return m_hThread.load() && m_nControlState.load() == GU_THREAD_CONTROL_SUSPEND_REQUESTED;
}

bool GuThread::IsSuspended() const { return m_hThread.load() && IsSuspensionState(m_nControlState.load()); }

bool GuThread::IsAborting() const
{
    return m_hThread.load() && m_nControlState.load() == GU_THREAD_CONTROL_ABORT_REQUESTED;
}

bool GuThread::IsActiveThread()
{
    if (!m_lock.GetHandle())
        return false;
    GuCriticalSectionLock hold(&m_lock);
    return hold.GetStatus() == GuCriticalSectionLock::Held && m_nIdentifier.load() == ActiveThreadId();
}

void* GuThread::GetHandle()
{
    if (!m_lock.GetHandle())
        return nullptr;
    GuCriticalSectionLock hold(&m_lock);
    return m_hThread.load();
}

bool GuThread::Start()
{
    if (IsActiveThread()) {
        DUVURO_TRACE(0, g_VerboseModuleThread, u"It is illegal for a thread to attempt to start itself");
        return false;
    }
    if (HasLiveHandle())
        return true;
    // The lock is made once and kept across starts: another thread may be
    // in a request on this object while it is restarted.
    if (!m_lock.GetHandle() && !m_lock.Create()) {
        DUVURO_TRACE(0, g_VerboseModuleThread, u"GuThread::Start: CriticalSection creation failed !!!");
        return false;
    }
    // Held until the thread is recorded, so that a thread that ends at once
    // (and deletes its object) waits for this call to be done with it.
    GuCriticalSectionLock hold(&m_lock);
    void* earlier = m_hThread.load();
    if (earlier) {
        // The earlier thread has left the lock for the last time; its end
        // follows at once, and the handle is replaced only after it.
        os::ThreadWait(Thread(earlier), os::WaitForever);
        os::ThreadClose(Thread(earlier));
        m_hThread.store(nullptr);
    }
    // A resume left signalled by an earlier run would end the next
    // suspension at once.
    if (m_resume.GetHandle())
        m_resume.TryWait(0);
    m_nRunState.store(GU_THREAD_STATE_STARTING);
    uint32_t id = 0;
    os::ThreadHandle* thread = os::ThreadStart(&GuThread::GuThreadStartRoutine, this, m_nStackSize, &id);
    if (!thread) {
        DUVURO_TRACE(0, g_VerboseModuleThread, u"Thread creation failed !!!");
        m_nRunState.store(GU_THREAD_STATE_CREATION_FAILED);
        return false;
    }
    m_nIdentifier.store(id);
    m_hThread.store(thread);
    // A priority the platform refuses leaves the thread as it was made.
    if (!SetPriority(GuThreadPriority_t(m_nPriority.load())))
        m_nPriority.store(GU_THREAD_PRIORITY_NORMAL);
    return true;
}

uint32_t GuThread::GuThreadStartRoutine(void* self)
{
    DUVURO_TRACE(2, g_VerboseModuleThread, u"New thread started (id=%ld)", long(ActiveThreadId()));
    GuThread* thread = static_cast<GuThread*>(self);
    if (!thread) {
        DUVURO_TRACE(0, g_VerboseModuleThread, u"Invalid pThread pointer");
        return 0;
    }
    {
        GuCriticalSectionLock hold(&thread->m_lock);
        if (hold.GetStatus() != GuCriticalSectionLock::Held) {
            DUVURO_TRACE(0, g_VerboseModuleThread, u"CriticalSection acquisition error");
            return 0;
        }
        thread->m_nRunState.store(GU_THREAD_STATE_RUNNING);
        // A suspension or abort asked while the thread was starting stays
        // asked.
        const int32_t control = thread->m_nControlState.load();
        if (control != GU_THREAD_CONTROL_SUSPEND_REQUESTED && control != GU_THREAD_CONTROL_ABORT_REQUESTED)
            thread->m_nControlState.store(GU_THREAD_CONTROL_NORMAL);
        thread->m_nIdentifier.store(ActiveThreadId());
    }
    DUVURO_TRACE(6, g_VerboseModuleThread, u"Calling GuThread::OnRun ...");
    const uint32_t exitCode = thread->OnRun();
    bool aborted;
    {
        GuCriticalSectionLock hold(&thread->m_lock);
        if (thread->m_nControlState.load() == GU_THREAD_CONTROL_ABORT_REQUESTED)
            thread->m_nControlState.store(GU_THREAD_CONTROL_ABORTED);
        aborted = thread->m_nControlState.load() == GU_THREAD_CONTROL_ABORTED;
    }
    DUVURO_TRACE(6, g_VerboseModuleThread, u"Calling GuThread::OnExit(%s) ...", aborted ? u"TRUE" : u"FALSE");
    thread->OnExit(aborted);
    bool autoDelete;
    {
        GuCriticalSectionLock hold(&thread->m_lock);
        if (!aborted)
            thread->m_nControlState.store(GU_THREAD_CONTROL_ENDED);
        thread->m_nRunState.store(GU_THREAD_STATE_NOT_RUNNING);
        autoDelete = thread->m_bAutoDelete;
    }
    // Without auto-delete the owner may free the object from here on (its
    // destructor waits for this thread's end, not for anything it does).
    if (autoDelete) {
        DUVURO_TRACE(6, g_VerboseModuleThread, u"Automatic deletion option is On, so thread memory clean-up requested");
        delete thread;
    }
    DUVURO_TRACE(6, g_VerboseModuleThread, u"End of the thread");
    return exitCode;
}

int32_t GuThread::Abort(bool wait, bool autoDelete)
{
    if (IsActiveThread()) {
        DUVURO_TRACE(0, g_VerboseModuleThread, u"It is illegal for a thread to attempt to abort itself");
        return kRefused;
    }
    if (!HasLiveHandle())
        return kNoThread;
    if (IsSuspensionState(m_nControlState.load()))
        Resume(false);
    bool wasAutoDelete;
    {
        GuCriticalSectionLock hold(&m_lock);
        if (hold.GetStatus() != GuCriticalSectionLock::Held)
            return kRefused;
        // A thread on its way out (aborted, or ended) keeps the state it
        // ends with.
        if (TakesRequests(m_nRunState.load(), m_nControlState.load()))
            m_nControlState.store(GU_THREAD_CONTROL_ABORT_REQUESTED);
        if (!wait)
            return kAsked;
        // This call reads the object while it waits: the thread must not
        // delete it meanwhile. Should the thread end, the object is the
        // caller's again.
        wasAutoDelete = m_bAutoDelete;
        m_bAutoDelete = false;
    }
    for (int poll = 0; poll < kAbortPolls; ++poll) {
        os::SleepMs(kPollMs);
        int32_t control;
        {
            GuCriticalSectionLock hold(&m_lock);
            if (hold.GetStatus() != GuCriticalSectionLock::Held)
                continue;
            control = m_nControlState.load();
        }
        if (control != GU_THREAD_CONTROL_ABORT_REQUESTED || !IsAlive())
            break;
    }
    // Decided under the lock the thread ends under, so that either it sees
    // the auto-delete flag or this call sees it ended.
    GuCriticalSectionLock hold(&m_lock);
    if (IsAlive() || (m_hThread.load() && m_nControlState.load() == GU_THREAD_CONTROL_ABORT_REQUESTED)) {
        if (IsLiveRunState(m_nRunState.load()))
            m_bAutoDelete = wasAutoDelete || autoDelete;
        return kAsked;
    }
    return kDone;
}

int32_t GuThread::Suspend(bool wait)
{
    if (IsActiveThread()) {
        DUVURO_TRACE(0, g_VerboseModuleThread, u"It is illegal for a thread to attempt to suspend itself");
        return kRefusedHard;
    }
    if (m_nControlState.load() == GU_THREAD_CONTROL_ABORT_REQUESTED) {
        if (!m_hThread.load())
            return kNoThread;
        DUVURO_TRACE(0, g_VerboseModuleThread,
                     u"It is illegal for a thread to suspend when someone already request to abort it");
        return kRefusedHard;
    }
    if (!HasLiveHandle())
        return kNoThread;
    if (IsSuspensionState(m_nControlState.load()))
        return kRefused;
    {
        GuCriticalSectionLock hold(&m_lock);
        if (hold.GetStatus() != GuCriticalSectionLock::Held)
            return kRefusedHard;
        // Made under the lock: requests from several threads make one.
        if (!m_resume.GetHandle() && !m_resume.Create())
            return kRefusedHard;
        // Asked again under the lock: an abort or another suspension asked
        // meanwhile is not overwritten.
        const int32_t control = m_nControlState.load();
        if (control == GU_THREAD_CONTROL_ABORT_REQUESTED) {
            DUVURO_TRACE(0, g_VerboseModuleThread,
                         u"It is illegal for a thread to suspend when someone already request to abort it");
            return kRefusedHard;
        }
        if (IsSuspensionState(control))
            return kRefused;
        if (!TakesRequests(m_nRunState.load(), control))
            return kNoThread;
        // What is signalled now is left from an earlier suspension.
        m_resume.TryWait(0);
        m_nControlState.store(GU_THREAD_CONTROL_SUSPEND_REQUESTED);
    }
    if (!wait)
        return kAsked;
    // Done only once the thread is suspended: a running thread is merely
    // asked until it reaches its next CheckSuspendingState.
    for (int poll = 0; poll < kSuspendPolls; ++poll) {
        os::SleepMs(kPollMs);
        int32_t control = -1;
        {
            GuCriticalSectionLock hold(&m_lock);
            if (hold.GetStatus() == GuCriticalSectionLock::Held)
                control = m_nControlState.load();
        }
        if (control == GU_THREAD_CONTROL_SUSPENDED)
            return kDone;
        if (!IsAlive())
            return kNoThread;
    }
    return kAsked;
}

int32_t GuThread::Resume(bool wait)
{
    if (IsActiveThread()) {
        DUVURO_TRACE(0, g_VerboseModuleThread, u"It is illegal for a thread to attempt to resume itself");
        return kRefusedHard;
    }
    if (m_nControlState.load() == GU_THREAD_CONTROL_ABORT_REQUESTED) {
        if (!m_hThread.load())
            return kNoThread;
        DUVURO_TRACE(0, g_VerboseModuleThread,
                     u"It is illegal for a thread to resume when someone already request to abort it");
        return kRefusedHard;
    }
    if (!HasLiveHandle())
        return kNoThread;
    if (!IsSuspensionState(m_nControlState.load()))
        return kRefused;
    if (!m_resume.Set())
        return kRefusedHard;
    if (!wait)
        return kAsked;
    for (int poll = 0; poll < kSuspendPolls; ++poll) {
        os::SleepMs(kPollMs);
        int32_t control = GU_THREAD_CONTROL_SUSPENDED;
        {
            GuCriticalSectionLock hold(&m_lock);
            if (hold.GetStatus() == GuCriticalSectionLock::Held)
                control = m_nControlState.load();
        }
        if (!IsSuspensionState(control))
            return kDone;
    }
    return kAsked;
}

void GuThread::CheckSuspendingState()
{
    if (!IsActiveThread()) {
        DUVURO_TRACE(0, g_VerboseModuleThread, u"It is illegal for a none active thread to check the suspend request");
        return;
    }
    if (IsAborting())
        return;
    {
        GuCriticalSectionLock hold(&m_lock);
        if (hold.GetStatus() != GuCriticalSectionLock::Held ||
            m_nControlState.load() != GU_THREAD_CONTROL_SUSPEND_REQUESTED)
            return;
        m_nControlState.store(GU_THREAD_CONTROL_SUSPENDED);
    }
    DUVURO_TRACE(4, g_VerboseModuleThread, u"Entering in suspend mode !!!");
    OnRunningStateChanged(GU_THREAD_SUSPENSION_CHANGED);
    while (!IsAborting()) {
        if (m_resume.TryWait(kSuspendSliceMs) == kWaitTimedOut)
            continue;
        bool resumed;
        {
            // An abort asked while the thread woke wins over the resume
            // that woke it (Abort resumes before it asks).
            GuCriticalSectionLock hold(&m_lock);
            resumed = m_nControlState.load() != GU_THREAD_CONTROL_ABORT_REQUESTED;
            if (resumed)
                m_nControlState.store(GU_THREAD_CONTROL_NORMAL);
        }
        if (resumed) {
            OnRunningStateChanged(GU_THREAD_SUSPENSION_CHANGED);
            return;
        }
        break;
    }
    DUVURO_TRACE(2, g_VerboseModuleThread, u"Abort order is detected, so the suspend mode shall be aborted");
}

bool GuThread::Join()
{
    if (!HasLiveHandle())
        return false;
    if (IsActiveThread()) {
        DUVURO_TRACE(0, g_VerboseModuleThread, u"It is illegal for a thread to attempt to join itself");
        return false;
    }
    return os::ThreadWait(Thread(m_hThread.load()), os::WaitForever) == os::WaitResult::Signalled;
}

int32_t GuThread::TryJoin(uint64_t milliseconds)
{
    if (!HasLiveHandle())
        return kWaitFailed;
    if (IsActiveThread()) {
        DUVURO_TRACE(0, g_VerboseModuleThread, u"It is illegal for a thread to attempt to join itself");
        return kWaitFailed;
    }
    switch (os::ThreadWait(Thread(m_hThread.load()), milliseconds)) {
    case os::WaitResult::Signalled:
        return kWaitDone;
    case os::WaitResult::TimedOut:
        return kWaitTimedOut;
    default:
        return kWaitFailed;
    }
}

void GuThread::EnableCallbackFunction(GuThreadCallback callback, void* data)
{
    m_pCallback = callback;
    m_pCallbackData = data;
}

bool GuThread::SetPriority(GuThreadPriority_t priority)
{
    if (!m_lock.GetHandle())
        return false;
    GuCriticalSectionLock hold(&m_lock);
    if (HasLiveHandle() && !os::ThreadSetPriority(Thread(m_hThread.load()), PlatformPriority(priority))) {
        DUVURO_TRACE(1, g_VerboseModuleThread, u"The thread priority %d was refused", int(priority));
        return false;
    }
    m_nPriority.store(priority);
    return true;
}

bool GuThread::SetAutoDelete(bool autoDelete)
{
    if (!m_lock.GetHandle())
        return false;
    GuCriticalSectionLock hold(&m_lock);
    m_bAutoDelete = autoDelete;
    return false;
}

uint32_t GuThread::OnRun() { return m_pCallback ? m_pCallback(this, m_pCallbackData) : 0; }

void GuThread::OnExit(bool) {}

void GuThread::OnRunningStateChanged(GuThreadRunState_t) {}

uint32_t GuThread::ActiveThreadId() { return os::CurrentThreadId(); }

void GuThread::YieldExecution() { os::SleepMs(kYieldMs); }

bool GuThread::SetAffinity(void* threadHandle, int cpu)
{
    if (!threadHandle || cpu < 0 || cpu >= g_processorCount.load() || cpu >= 64)
        return false;
    const uint64_t mask = uint64_t(1) << cpu;
    uint64_t process = 0;
    if (!os::ProcessAffinity(&process) || !(process & mask))
        return false;
    return os::ThreadSetAffinity(Thread(threadHandle), mask);
}

void GuThread::ShowAffinity(const GWCHAR* text)
{
    if (GuVerboseGetVerbosityLevel() < 3)
        return;
    if (text)
        DUVURO_TRACE(3, g_VerboseModuleThread, u"%s on logical CPU %d", text, os::CurrentProcessor());
    else
        DUVURO_TRACE(3, g_VerboseModuleThread, u"Executed on logical CPU %d", os::CurrentProcessor());
}

// ---- plain functions ---------------------------------------------------------------

uint32_t GuGetActiveThreadId() { return GuThread::ActiveThreadId(); }

uint32_t GuGetActiveProcessId() { return os::CurrentProcessId(); }

void GuThreadSleep(int milliseconds)
{
    if (milliseconds > 0)
        os::SleepMs(uint64_t(milliseconds));
}

int GuThreadIsVerboseEnabled()
{
    int known = g_threadVerbose.load();
    if (known < 0) {
        known = GuVariableGetBoolean(u"DUVURO_THREADSYNCROVERBOSE_ENABLE", false) ? 1 : 0;
        g_threadVerbose.store(known);
    }
    return known;
}

bool GuThreadManagerInitialize(int cpu, int maximum)
{
    if (g_managerInitialised.exchange(true))
        return true;
    os::ThreadHandle* mainThread = os::ThreadOfCaller();
    g_mainThread.store(mainThread);
    int count = os::ProcessorCount();
    if (count < 1)
        count = 1;
    g_processorCount.store(count);
    if (cpu >= count)
        cpu = -1;
    if (maximum > count)
        maximum = count;
    g_mainCpu.store(cpu == -1 ? 0 : cpu);
    g_maximumThreads.store(maximum != -1 ? maximum : count >= 2 ? count - 1 : 0);
    return GuThread::SetAffinity(mainThread, g_mainCpu.load());
}
