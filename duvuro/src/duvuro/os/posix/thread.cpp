// Thread-local slots: pthread keys, whose destructor is the slot's cleanup.
#include <new>
#include <pthread.h>

#include "duvuro/os/guos.h"

namespace duvuro {
namespace os {

struct ThreadSlot {
    pthread_key_t key;
};

ThreadSlot* ThreadSlotCreate(ThreadSlotCleanup cleanup)
{
    ThreadSlot* slot = new (std::nothrow) ThreadSlot;
    if (!slot)
        return nullptr;
    if (pthread_key_create(&slot->key, cleanup) != 0) {
        delete slot;
        return nullptr;
    }
    return slot;
}

void* ThreadSlotGet(ThreadSlot* slot) { return slot ? pthread_getspecific(slot->key) : nullptr; }

bool ThreadSlotSet(ThreadSlot* slot, void* value) { return slot && pthread_setspecific(slot->key, value) == 0; }

} // namespace os
} // namespace duvuro
