// GuThread, work on a thread of its own that other threads control
// cooperatively (suspend, resume, abort), and the plain functions on the
// current thread, the process and the processors.
#ifndef DUVURO_GUTHREAD_H
#define DUVURO_GUTHREAD_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "duvuro/gucriticalsection.h"
#include "duvuro/guevent.h"
#include "duvuro/gutypes.h"

// Priorities, mapped to the platform's -2 to 2; any other value is normal.
enum GuThreadPriority_t : int32_t {
    GU_THREAD_PRIORITY_LOWEST = 0,
    GU_THREAD_PRIORITY_BELOW_NORMAL = 1,
    GU_THREAD_PRIORITY_NORMAL = 2,
    GU_THREAD_PRIORITY_ABOVE_NORMAL = 3,
    GU_THREAD_PRIORITY_HIGHEST = 4
};

// Run states.
enum GuThreadState_t : int32_t {
    GU_THREAD_STATE_NOT_RUNNING = 0, // never started, or ended
    GU_THREAD_STATE_STARTING = 1,    // Start, before the thread exists
    GU_THREAD_STATE_RUNNING = 2,     // the thread, before OnRun
    GU_THREAD_STATE_BUSY = 3,        // the thread's own code, through ChangeState
    GU_THREAD_STATE_CREATION_FAILED = 4
};

// Control states: the requests of other threads and how the thread ended.
enum GuThreadControlState_t : int32_t {
    GU_THREAD_CONTROL_NONE = 0, // never started
    GU_THREAD_CONTROL_NORMAL = 1,
    GU_THREAD_CONTROL_SUSPEND_REQUESTED = 2,
    GU_THREAD_CONTROL_SUSPENDED = 3,
    GU_THREAD_CONTROL_ABORT_REQUESTED = 4,
    GU_THREAD_CONTROL_ABORTED = 5, // OnRun returned while an abort was asked
    GU_THREAD_CONTROL_ENDED = 6    // OnExit returned without an abort
};

// What OnRunningStateChanged is told: the thread entered or left suspension
// (IsSuspended tells which: true on entering, false on leaving).
enum GuThreadRunState_t : int32_t { GU_THREAD_SUSPENSION_CHANGED = 3 };

class GuThread;
// The work of a thread without a subclass; its result is the exit code.
typedef uint32_t (*GuThreadCallback)(GuThread* thread, void* data);

// The work runs in OnRun: a subclass's, or the base's, which calls the
// callback given to EnableCallbackFunction. Other threads ask it to suspend,
// resume or abort; the work honours those requests only where it calls
// CheckSuspendingState and tests IsAborting.
//
// Results of the control requests:
//    0 done
//    1 asked, not (yet) confirmed
//   -1 no live thread
//   -2, -3 refused (as each request says)
// A request with wait polls every 100 ms: Abort up to 300 times, Suspend
// and Resume up to 150.
//
// Destruction asks the thread to abort and waits for it to end, without
// limit once the 30 s of the abort have passed: the object is never freed
// under its running thread. A subclass whose thread may still run when it
// is destroyed stops it in its own destructor (Abort, or Join), since its
// part of the object is gone before this destructor runs. With auto-delete
// the thread deletes its object as it ends (made with new); no other thread
// may use it from then on, but for an Abort that waits, which takes the
// object back for its wait (when the thread ends meanwhile, the object is
// the caller's again, to delete).
// Used in place, never copied.
class DUVURO_API GuThread {
public:
    // With start, Start.
    explicit GuThread(bool start = false, size_t stackSize = 0);
    virtual ~GuThread();

    GuThread(const GuThread&) = delete;
    GuThread& operator=(const GuThread&) = delete;

    // Starts the thread; true also when it is alive already (nothing
    // changes then). False from the thread itself and when it cannot be
    // made (run state 4). An ended object may be started again.
    bool Start();
    // Asks the thread to abort (resuming it first when it is suspended).
    // -2 from the thread itself; 1 without wait. With wait: 0 once the
    // thread has ended or honoured the abort; 1 when it has not after 30 s,
    // and then, with autoDelete, the thread deletes its object when it ends.
    int32_t Abort(bool wait, bool autoDelete);
    // Asks the thread to suspend at its next CheckSuspendingState. -2 when
    // it is asked or suspended already; -3 from the thread itself, while an
    // abort is asked, and when the resume event cannot be made. Without
    // wait 1; with wait 0 once the thread is suspended, -1 when it ended
    // instead, 1 after 15 s.
    int32_t Suspend(bool wait);
    // Lets a suspended thread (or one asked to suspend) go on. -2 when it
    // is neither; -3 from the thread itself and while an abort is asked.
    // Without wait 1; with wait 0 once the thread has woken, 1 after 15 s.
    int32_t Resume(bool wait);
    // Called by the thread's own work where it may pause: suspends it while
    // a suspension is asked, until it is resumed or asked to abort.
    void CheckSuspendingState();
    // Waits without limit for the thread's end. False when there is no live
    // thread (also once it has ended) and from the thread itself.
    bool Join();
    // 1 ended, -1 timed out, 0 other results, no live thread, or called by
    // the thread itself.
    int32_t TryJoin(uint64_t milliseconds);

    // data is borrowed.
    void EnableCallbackFunction(GuThreadCallback callback, void* data);
    void* GetUserThreadRun() const { return m_pCallbackData; }
    // Stores the run state (busy, running), without the lock.
    void ChangeState(GuThreadState_t state) { m_nRunState.store(state); }
    // Stores the priority and applies it to a live thread. False, the stored
    // priority unchanged, when the platform refuses it (raising a priority
    // may need a privilege) and before the first Start.
    bool SetPriority(GuThreadPriority_t priority);
    GuThreadPriority_t GetPriority() const { return GuThreadPriority_t(m_nPriority.load()); }
    // Stores the flag; nothing before the first Start. Answers false.
    bool SetAutoDelete(bool autoDelete);

    // The thread's handle (what SetAffinity takes), null before the first
    // Start.
    void* GetHandle();
    uint32_t GetIdentifier() const { return m_nIdentifier.load(); }
    // Whether the calling thread is this object's thread.
    bool IsActiveThread();

    GuThreadState_t GetRunState() const { return GuThreadState_t(m_nRunState.load()); }
    GuThreadControlState_t GetControlState() const { return GuThreadControlState_t(m_nControlState.load()); }
    // A thread was started and has not ended (run state 1 to 3).
    bool IsAlive() const;
    bool IsRunning() const;
    bool IsBusy() const { return m_nRunState.load() == GU_THREAD_STATE_BUSY; }
    bool IsSuspending() const;
    bool IsSuspended() const;
    bool IsAborting() const;

    // The calling thread's id (also GuGetActiveThreadId).
    static uint32_t ActiveThreadId();
    static bool ThreadIsActive(uint32_t id) { return id == ActiveThreadId(); }
    // Sleeps 1 ms.
    static void YieldExecution();
    // Binds a thread (a GuThread's handle, or the main thread's that the
    // thread manager keeps) to one processor below the processor count the
    // manager found (1 before GuThreadManagerInitialize); false when the
    // process may not run there or the platform refuses.
    static bool SetAffinity(void* threadHandle, int cpu);
    // At trace level 3: "<text> on logical CPU <n>" for the calling thread.
    static void ShowAffinity(const GWCHAR* text);

protected:
    // The thread's work; the base calls the callback, or returns 0 without
    // one. The result is the exit code.
    virtual uint32_t OnRun();
    // After OnRun, on the thread; aborted when OnRun returned while an abort
    // was asked.
    virtual void OnExit(bool aborted);
    virtual void OnRunningStateChanged(GuThreadRunState_t state);

private:
    static uint32_t GuThreadStartRoutine(void* self);
    // The handle of a thread that was started and has not ended.
    bool HasLiveHandle() const;

    std::atomic<void*> m_hThread;
    std::atomic<uint32_t> m_nIdentifier;
    std::atomic<int32_t> m_nPriority; // a GuThreadPriority_t, read without the lock
    GuEvent m_resume;
    GuCriticalSection m_lock;
    // Read without the lock by the state tests, so atomic.
    std::atomic<int32_t> m_nRunState;
    std::atomic<int32_t> m_nControlState;
    uint64_t m_nStackSize;
    bool m_bAutoDelete;
    GuThreadCallback m_pCallback;
    void* m_pCallbackData;
};

extern "C" {
DUVURO_API uint32_t GuGetActiveThreadId();
DUVURO_API uint32_t GuGetActiveProcessId();
// A negative time sleeps not at all.
DUVURO_API void GuThreadSleep(int milliseconds);
// 1 when the framework variable DUVURO_THREADSYNCROVERBOSE_ENABLE is true
// (default false), read at the first call and kept for the run; else 0.
DUVURO_API int GuThreadIsVerboseEnabled();
// Records the processor layout once per process and binds the calling
// (main) thread to a processor: cpu (-1, or one not below the processor
// count: processor 0); maximum, the most threads to use (-1: one fewer than
// the processors, at least 0; above the count: the count). The answer is
// that of SetAffinity; a later call changes nothing and answers true.
DUVURO_API bool GuThreadManagerInitialize(int cpu, int maximum);
} // extern "C"

#endif
