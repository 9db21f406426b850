// GuSemaphore, the library's kernel semaphore: anonymous, or named and
// shared between processes.
#ifndef DUVURO_GUSEMAPHORE_H
#define DUVURO_GUSEMAPHORE_H

#include <cstdint>

#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"

// Owns one semaphore of the system. Its maximum count is its initial count:
// Release past it is refused, and a count of 0 or less makes nothing. A
// named semaphore is one object for every process of the user that creates
// or opens it, while any of them holds it. Used in place, never copied.
class DUVURO_API GuSemaphore {
public:
    // Creates nothing.
    GuSemaphore();
    // Create(name, initialCount).
    GuSemaphore(const GWCHAR* name, int32_t initialCount);
    virtual ~GuSemaphore();

    GuSemaphore(const GuSemaphore&) = delete;
    GuSemaphore& operator=(const GuSemaphore&) = delete;

    // Replaces any semaphore by a new one whose initial and maximum count
    // are initialCount. A name must begin with "/" and is the system's name
    // as it stands ("/x" is "/x"); null or empty makes an anonymous one.
    //   1  created
    //  -1  refused by the system, or a semaphore of that name exists (it is
    //      not opened: see CreateShared)
    //  -2  a name that does not begin with "/" ("x"): nothing is made
    int32_t Create(const GWCHAR* name, int32_t initialCount);
    // A named semaphore under any name (name points at a terminated UTF-16
    // text): with initialCount > 0 a new one (an existing name gives -1),
    // with 0 or less an existing one is opened (a missing one gives -1).
    // 1 done, -2 for a null name. The name is not stored.
    int32_t CreateShared(void* name, int32_t initialCount);
    // True without a semaphore; else whether closing succeeded.
    bool Destroy();
    // Waits without limit for a unit; true once it is taken.
    bool Acquire();
    // 1 a unit taken, -1 timed out, 0 failed (also without a semaphore).
    // WaitForever (0xFFFFFFFF) gives Acquire's result as 1 or 0.
    int32_t TryAcquire(uint64_t milliseconds);
    // Gives count units back; false without a semaphore, for a count of 0
    // or less, and when the count would pass the maximum (nothing released).
    bool Release(int32_t count);

    // The system's handle, null while there is none.
    void* GetHandle() const { return m_hSemaphore; }
    // The name last given to Create while it is not empty, else null.
    const GWCHAR* GetName() const;

private:
    void* m_hSemaphore;
    unsigned char m_bAnonymous;
    unsigned char m_bShared;
    GuString m_name;
};

#endif
