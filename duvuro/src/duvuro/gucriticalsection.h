// GuCriticalSection, the library's re-entrant in-process lock, and its
// scoped holder GuCriticalSectionLock.
#ifndef DUVURO_GUCRITICALSECTION_H
#define DUVURO_GUCRITICALSECTION_H

#include "duvuro/gutypes.h"

// Owns one platform lock record, made by Create and removed by Destroy. The
// thread that holds the section may enter it again; each Acquire needs its
// Release. Used in place, never copied.
//
// A section traces its acquisition and release while it holds itself, so
// the tracing lock is taken inside every section: it is the innermost lock,
// and the trace path takes no other one (see
// GuVerboseManager::IsThreadAccessLocked). While the calling thread holds
// the tracing lock a section writes none of its traces but the allocation
// failure, which keeps the tracing lock's own section from tracing itself.
class DUVURO_API GuCriticalSection {
public:
    explicit GuCriticalSection(bool create = true);
    virtual ~GuCriticalSection();

    GuCriticalSection(const GuCriticalSection&) = delete;
    GuCriticalSection& operator=(const GuCriticalSection&) = delete;

    // Replaces any section by a new one; false when its record cannot be
    // allocated (the object is then empty).
    bool Create();
    // True, also when there was no section. Destroying a section that a
    // thread still holds is not detected.
    bool Destroy();
    // False without a section; else blocks until the section is entered.
    bool Acquire();
    // False without a section.
    bool Release();

    // The section record, null while there is none.
    void* GetHandle() const { return m_pSection; }

private:
    void* m_pSection;
};

// Takes a section for the lifetime of the holder. The state tells callers
// whether to proceed: 1 held and 2 no lock object (nothing to take) go on,
// 0 (the section could not be entered) gives up.
class DUVURO_API GuCriticalSectionLock {
public:
    enum : unsigned char { Failed = 0, Held = 1, NoLock = 2 };

    // lock is borrowed; null holds nothing. Inline: the page allocators and
    // pools build a holder on every request, mostly on a null lock.
    explicit GuCriticalSectionLock(GuCriticalSection* lock) : m_pLock(lock), m_nStatus(NoLock)
    {
        if (!lock)
            return;
        if (lock->Acquire()) {
            m_nStatus = Held;
        } else {
            m_nStatus = Failed;
            m_pLock = nullptr;
        }
    }
    ~GuCriticalSectionLock()
    {
        if (m_pLock && m_nStatus == Held)
            m_pLock->Release();
        m_pLock = nullptr;
    }

    GuCriticalSectionLock(const GuCriticalSectionLock&) = delete;
    GuCriticalSectionLock& operator=(const GuCriticalSectionLock&) = delete;

    unsigned char GetStatus() const { return m_nStatus; }
    // True for a held section and for a holder without a lock object.
    bool IsAcquired() const { return (m_nStatus == Held && m_pLock) || m_nStatus == NoLock; }

private:
    GuCriticalSection* m_pLock;
    unsigned char m_nStatus;
};

#endif
