// Thread-local slots: fiber-local storage, whose callback runs when a thread
// ends. The callback is given the stored value alone, so each thread's value
// sits in a cell that also names the slot's cleanup. The numbered values are
// the system's TLS indexes.
#include <windows.h>

#include <new>

#include "duvuro/os/guos.h"

namespace duvuro {
namespace os {

struct ThreadSlot {
    DWORD index;
    ThreadSlotCleanup cleanup;
};

namespace {

struct Cell {
    ThreadSlot* slot;
    void* value;
};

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

bool ThreadSlotSet(ThreadSlot* slot, void* value)
{
    if (!slot)
        return false;
    Cell* cell = static_cast<Cell*>(FlsGetValue(slot->index));
    if (cell) {
        cell->value = value;
        return true;
    }
    if (!value)
        return true;
    cell = new (std::nothrow) Cell{slot, value};
    if (!cell)
        return false;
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

bool ThreadIndexFree(int index) { return index >= 0 && TlsFree(DWORD(index)) != 0; }

void* ThreadIndexGet(int index) { return index >= 0 ? TlsGetValue(DWORD(index)) : nullptr; }

bool ThreadIndexSet(int index, void* value) { return index >= 0 && TlsSetValue(DWORD(index), value) != 0; }

} // namespace os
} // namespace duvuro
