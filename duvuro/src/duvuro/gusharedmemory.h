// GuSharedMemory, a named memory area shared between the processes of the
// machine, which the IPC channels (guipc.h) are built on.
#ifndef DUVURO_GUSHAREDMEMORY_H
#define DUVURO_GUSHAREDMEMORY_H

#include <cstdint>

#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"

class GuIPC;

// Owns a handle of the area "<name>_SM" and its view. The area lives while
// any process holds it: when the last holder closes it, or ends however it
// ends, the name is free again. On POSIX the area is the user's own (0600).
// Used in place, never copied.
class DUVURO_API GuSharedMemory {
public:
    GuSharedMemory();
    virtual ~GuSharedMemory();

    GuSharedMemory(const GuSharedMemory&) = delete;
    GuSharedMemory& operator=(const GuSharedMemory&) = delete;

    // Makes a new area "<name>_SM" of size bytes, all zero, and maps it
    // read-write. False for an empty name, when mapped already, and when an
    // area of that name exists.
    bool Create(const GuString& name, unsigned size);
    // Maps the whole existing area "<name>_SM", read-write or read-only.
    // False for an empty name, when mapped already, and when there is none.
    bool Open(const GuString& name, bool writable);
    // Flushes and unmaps the view and releases the handle; nothing when not
    // mapped.
    void Close();
    // Flushes length bytes from offset (0: the size Create was given), cut
    // at that size. False when not mapped, and for an offset past the size
    // with a length. An opened area has size 0, so nothing is flushed.
    bool Synchronize(uint64_t offset, uint64_t length);

    bool IsInitialized() const { return m_pView != nullptr; }
    // "<name>_SM", empty while not mapped.
    const GuString& GetName() const { return m_strName; }
    // The view, null while not mapped.
    void* GetSharedBlock() const { return m_pView; }

private:
    // The channels check what they read from an area they opened against the
    // bytes the view really has.
    friend class GuIPC;

    GuString m_strName;
    void* m_hMapping;
    void* m_pView;
    bool m_bOwner;
    uint64_t m_nSize;       // bytes mapped by Create; 0 after Open
    uint64_t m_nMappedSize; // bytes of the view that may be used, however it was mapped
};

#endif
