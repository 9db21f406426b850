// GuMutex, the library's kernel mutex (anonymous, or named and shared
// between processes), and its scoped holder GuMutexLock.
#ifndef DUVURO_GUMUTEX_H
#define DUVURO_GUMUTEX_H

#include <cstdint>

#include "duvuro/gutypes.h"

// The record CreateShared takes: the mutex's name itself, a terminated
// UTF-16 text (GuSharedMutex* points at its first unit).
typedef GWCHAR GuSharedMutex;

// Owns one mutex of the system, made by Create or CreateShared and closed by
// Destroy. A thread owns the mutex from Acquire to Release and may acquire
// it again meanwhile (each Acquire needs its Release). A named mutex is one
// object for every process of the user that creates it by that name, while
// any of them holds it. Used in place, never copied.
//
// An owner that ends while holding the mutex leaves it abandoned: the next
// wait is told so (Acquire false, TryAcquire 0) and the mutex is given
// back at once, so the caller that was told of a failure does not own it;
// the wait after that takes it normally.
class DUVURO_API GuMutex {
public:
    explicit GuMutex(bool create = true);
    virtual ~GuMutex();

    GuMutex(const GuMutex&) = delete;
    GuMutex& operator=(const GuMutex&) = delete;

    // Replaces any mutex by a new anonymous, unowned one; false when the
    // system refuses (the object is then empty).
    bool Create();
    // Creates the named mutex, or opens it when it exists. False for a null
    // record or an empty name (the object unchanged), and when the system
    // refuses (the object then keeps what it held). A mutex the object held
    // already is closed once the named one is there. The flag has no effect.
    bool CreateShared(GuSharedMutex* name, bool unused = false);
    // True when there is no mutex; else whether closing succeeded.
    bool Destroy();
    // Waits without limit; true once the calling thread owns the mutex.
    bool Acquire();
    // 1 owned, -1 timed out, 0 failed (no mutex, abandoned, any other
    // result). WaitForever (0xFFFFFFFF) gives Acquire's result as 1 or 0.
    int32_t TryAcquire(uint64_t milliseconds);
    // False without a mutex and when the calling thread does not own it.
    bool Release();

    // The system's handle, null while there is none.
    void* GetHandle() const { return m_hMutex; }

private:
    // Closes a handle this object held, with the trace of Destroy.
    bool CloseHandle(void* handle);

    void* m_hMutex;
};

// Owns a mutex for the lifetime of the holder, with the states of
// GuCriticalSectionLock: 1 held and 2 no mutex object (nothing to take) go
// on, 0 (the mutex could not be acquired) gives up.
class DUVURO_API GuMutexLock {
public:
    enum : unsigned char { Failed = 0, Held = 1, NoLock = 2 };

    // mutex is borrowed; null holds nothing.
    explicit GuMutexLock(GuMutex* mutex);
    ~GuMutexLock();

    GuMutexLock(const GuMutexLock&) = delete;
    GuMutexLock& operator=(const GuMutexLock&) = delete;

    unsigned char GetStatus() const { return m_nStatus; }
    // True for a held mutex and for a holder without a mutex object.
    bool IsAcquired() const { return (m_nStatus == Held && m_pMutex) || m_nStatus == NoLock; }

private:
    GuMutex* m_pMutex;
    unsigned char m_nStatus;
};

#endif
