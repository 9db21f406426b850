// Threads, thread-local slots and numbered thread-local values. A thread's
// handle is the kernel's, the ThreadHandle pointer itself. Thread-local slots
// are fiber-local storage, whose callback runs when a thread ends. The
// callback is given the stored value alone, so each thread's value sits in a
// cell that also names the slot's cleanup. The numbered values are the
// system's TLS indexes.
#include <windows.h>

#include <cerrno>
#include <new>

#include "duvuro/os/guos.h"
#include "duvuro/os/win32/win32_error.h"

namespace duvuro {
namespace os {

// One fiber-local index shared by all threads, with the cleanup for the values kept under it.
// Cells point back here, so a slot must outlive the cells made for it.
struct ThreadSlot {
    DWORD index;
    ThreadSlotCleanup cleanup;
};

namespace {

// A thread's own entry for one slot, allocated by the first ThreadSlotSet of a non-null value on
// that thread and freed by CellEnds.
struct Cell {
    ThreadSlot* slot;
    void* value;
};

// Runs for a thread's cell when that thread ends. The cleanup is called for a non-null value only,
// and a slot may have no cleanup; the cell itself is freed either way.
VOID NTAPI CellEnds(PVOID data)
{
    Cell* cell = static_cast<Cell*>(data);
    if (!cell)
        return;
    if (cell->value && cell->slot->cleanup)
        cell->slot->cleanup(cell->value);
    delete cell;
}

} // namespace

// Null when memory or the system's fiber-local indexes run out; the half-made slot is deleted in
// the second case.
ThreadSlot* ThreadSlotCreate(ThreadSlotCleanup cleanup)
{
    ThreadSlot* slot = new (std::nothrow) ThreadSlot;
    if (!slot)
        return nullptr;
    slot->cleanup = cleanup;
    slot->index = FlsAlloc(CellEnds);
    if (slot->index == FLS_OUT_OF_INDEXES) {
        delete slot;
        return nullptr;
    }
    return slot;
}

void* ThreadSlotGet(ThreadSlot* slot)
{
    if (!slot)
        return nullptr;
    const Cell* cell = static_cast<const Cell*>(FlsGetValue(slot->index));
    return cell ? cell->value : nullptr;
}

// Once a thread has its cell, later calls just change the value in it, null included. The replaced
// value is not passed to the cleanup, so the caller still has to dispose of it.
bool ThreadSlotSet(ThreadSlot* slot, void* value)
{
    if (!slot)
        return false;
    Cell* cell = static_cast<Cell*>(FlsGetValue(slot->index));
    if (cell) {
        cell->value = value;
        return true;
    }
    // Without a cell ThreadSlotGet already answers null, so storing null needs no allocation.
    if (!value)
        return true;
    cell = new (std::nothrow) Cell{slot, value};
    if (!cell)
        return false;
    // CellEnds will not see a cell the system did not take, so it is deleted here.
    if (!FlsSetValue(slot->index, cell)) {
        delete cell;
        return false;
    }
    return true;
}

int ThreadIndexCreate()
{
    const DWORD index = TlsAlloc();
    if (index == TLS_OUT_OF_INDEXES)
        return -1;
    // TlsAlloc answers with small numbers (at most 1088 of them); one that
    // a signed index cannot hold is given back.
    if (index > 0x7FFFFFFFu) {
        TlsFree(index);
        return -1;
    }
    return static_cast<int>(index);
}

// Negative indexes, such as the -1 of a failed ThreadIndexCreate, are refused before the cast
// would turn them into large unsigned ones.
bool ThreadIndexFree(int index) { return index >= 0 && TlsFree(DWORD(index)) != 0; }

void* ThreadIndexGet(int index) { return index >= 0 ? TlsGetValue(DWORD(index)) : nullptr; }

bool ThreadIndexSet(int index, void* value) { return index >= 0 && TlsSetValue(DWORD(index), value) != 0; }

// ---- threads ------------------------------------------------------------------

namespace {

// The longest sleep or wait one call of the system takes that is not
// INFINITE.
const DWORD kLongestSlice = 0xFFFFFFFEu;

HANDLE H(ThreadHandle* thread) { return reinterpret_cast<HANDLE>(thread); }

// Carries the two start values through the single pointer that CreateThread passes on. RunThread
// owns it once the thread exists.
struct StartRecord {
    ThreadMain main;
    void* argument;
};

DWORD WINAPI RunThread(LPVOID p)
{
    // Copied and freed before the thread's work begins, so the record does not stay allocated
    // while main runs or leak if main ends the thread without returning.
    StartRecord start = *static_cast<StartRecord*>(p);
    delete static_cast<StartRecord*>(p);
    return start.main(start.argument);
}

// GetCurrentThread gives a constant pseudo handle that means whichever thread uses it, so it names
// the caller here and must not be treated as a real handle.
bool IsCallerHandle(ThreadHandle* thread) { return H(thread) == GetCurrentThread(); }

} // namespace

ThreadHandle* ThreadStart(ThreadMain main, void* argument, uint64_t stackSize, uint32_t* id)
{
    // The size test matters where size_t is 32 bits wide: a larger request would be cut by the
    // cast below. A size of 0 asks for the executable's default.
    if (!main || stackSize > SIZE_MAX) {
        errno = EINVAL;
        return nullptr;
    }
    StartRecord* start = new (std::nothrow) StartRecord{main, argument};
    if (!start) {
        errno = ENOMEM;
        return nullptr;
    }
    DWORD tid = 0;
    HANDLE h = CreateThread(nullptr, SIZE_T(stackSize), RunThread, start, 0, &tid);
    if (!h) {
        // No thread started, so RunThread will not free the record.
        delete start;
        detail::FailWithLastError();
        return nullptr;
    }
    if (id)
        *id = tid;
    return reinterpret_cast<ThreadHandle*>(h);
}

WaitResult ThreadWait(ThreadHandle* thread, uint64_t milliseconds)
{
    // A thread waiting for its own end would block until the timeout, or for good, so both the
    // pseudo handle and a real handle to the caller are refused.
    if (!thread || IsCallerHandle(thread) || GetThreadId(H(thread)) == GetCurrentThreadId())
        return WaitResult::Failed;
    uint64_t left = milliseconds;
    DWORD r;
    for (;;) {
        // Waits longer than one slice are chained: 5000000000 ms becomes 4294967294 ms and then
        // 705032706 ms. The loop goes on only while a slice timed out with more time left.
        const DWORD slice = milliseconds == WaitForever ? INFINITE : left > kLongestSlice ? kLongestSlice : DWORD(left);
        r = WaitForSingleObject(H(thread), slice);
        if (r != WAIT_TIMEOUT || slice == INFINITE || left <= kLongestSlice)
            break;
        left -= slice;
    }
    return r == WAIT_OBJECT_0 ? WaitResult::Signalled : r == WAIT_TIMEOUT ? WaitResult::TimedOut : WaitResult::Failed;
}

void ThreadClose(ThreadHandle* thread)
{
    if (thread && !IsCallerHandle(thread))
        CloseHandle(H(thread));
}

ThreadHandle* ThreadOfCaller() { return reinterpret_cast<ThreadHandle*>(GetCurrentThread()); }

bool ThreadSetPriority(ThreadHandle* thread, int priority)
{
    // The range runs from THREAD_PRIORITY_LOWEST (-2) to THREAD_PRIORITY_HIGHEST (2), so the
    // number goes to the system unchanged.
    if (!thread || priority < -2 || priority > 2) {
        errno = EINVAL;
        return false;
    }
    return SetThreadPriority(H(thread), priority) != 0;
}

bool ProcessAffinity(uint64_t* mask)
{
    DWORD_PTR process = 0, system = 0;
    if (!mask || !GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        return false;
    *mask = uint64_t(process);
    return true;
}

bool ThreadSetAffinity(ThreadHandle* thread, uint64_t mask)
{
    if (!thread || mask == 0) {
        errno = EINVAL;
        return false;
    }
    return SetThreadAffinityMask(H(thread), DWORD_PTR(mask)) != 0;
}

uint32_t CurrentThreadId() { return uint32_t(GetCurrentThreadId()); }

uint32_t CurrentProcessId() { return uint32_t(GetCurrentProcessId()); }

bool ProcessRunning(uint32_t processId)
{
    if (processId == 0)
        return false;
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, DWORD(processId));
    // Being denied access still shows that a process with this id exists; other errors count as
    // not running.
    if (!h)
        return GetLastError() == ERROR_ACCESS_DENIED;
    // A process handle becomes signalled when the process ends, so a zero wait that times out
    // means it still runs. Opening alone proves little, as an ended process can be opened while
    // someone holds a handle to it.
    const bool running = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return running;
}

// The scheduler may move the thread at once, so the number is a hint and not a lasting fact.
int CurrentProcessor() { return int(GetCurrentProcessorNumber()); }

int ProcessorCount()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? int(info.dwNumberOfProcessors) : -1;
}

void SleepMs(uint64_t milliseconds)
{
    if (milliseconds == WaitForever) {
        Sleep(INFINITE);
        return;
    }
    // The same slicing as in ThreadWait; the remainder after the loop fits a DWORD and is never
    // INFINITE.
    while (milliseconds > kLongestSlice) {
        Sleep(kLongestSlice);
        milliseconds -= kLongestSlice;
    }
    Sleep(DWORD(milliseconds));
}

} // namespace os
} // namespace duvuro
