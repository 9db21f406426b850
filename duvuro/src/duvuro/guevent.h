// GuEvent, the library's auto-reset event (anonymous, or named and shared
// between processes), with its companion mutex.
#ifndef DUVURO_GUEVENT_H
#define DUVURO_GUEVENT_H

#include <cstdint>

#include "duvuro/gumutex.h"
#include "duvuro/guobject.h"
#include "duvuro/gutypes.h"

// The record CreateShared takes: the event's name itself, a terminated
// UTF-16 text (GuSharedEvent_t* points at its first unit).
typedef GWCHAR GuSharedEvent_t;

// Owns one auto-reset event of the system, non-signalled when made: one Set
// releases one waiter, or the next thread that waits; a Set on a signalled
// event changes nothing. A named event is one object for every process of
// the user that creates it by that name, while any of them holds it.
// Creatable by class name ("GuEvent"). Used in place, never copied.
class DUVURO_API GuEvent : public GuDynObject {
    GU_DECLARE_DYNCREATE(GuEvent)

public:
    // The companion mutex is made without its mutex; with create, Create.
    explicit GuEvent(bool create = true);
    ~GuEvent() override;

    GuEvent(const GuEvent&) = delete;
    GuEvent& operator=(const GuEvent&) = delete;

    // Replaces any event (and the companion's mutex) by a new anonymous
    // one; false when the system refuses.
    bool Create();
    // Creates the named event, or opens it when it exists. False for a null
    // record and when the system refuses (the object then keeps what it
    // held); an empty name makes an anonymous event. An event the object
    // held already is closed once the named one is there. The flag has no
    // effect.
    bool CreateShared(GuSharedEvent_t* name, bool unused = false);
    // True without an event; else closes it, removes the companion's mutex
    // and answers whether closing the event succeeded.
    bool Destroy();
    // False without an event.
    bool Set();
    // Waits without limit; true once signalled (the event is reset again).
    bool Wait();
    // 1 signalled, -1 timed out, 0 failed (also without an event).
    // WaitForever (0xFFFFFFFF) gives Wait's result as 1 or 0.
    int32_t TryWait(uint64_t milliseconds);
    // The companion mutex, its mutex made first when create is true and it
    // has none.
    GuMutex* GetMutex(bool create);

    // The system's handle, null while there is none.
    void* GetHandle() const { return m_hEvent; }

private:
    void* m_hEvent;
    GuMutex m_mutex;
};

#endif
