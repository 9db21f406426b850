// Thread-local slots: pthread keys, whose destructor is the slot's cleanup;
// the numbered values are pthread keys without one.
#include <climits>
#include <new>
#include <pthread.h>
#include <type_traits>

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

// glibc's keys are small unsigned numbers, handed out from 0 up.
static_assert(std::is_integral<pthread_key_t>::value, "a pthread key must be a number to serve as an index");

int ThreadIndexCreate()
{
    pthread_key_t key;
    if (pthread_key_create(&key, nullptr) != 0)
        return -1;
    if (static_cast<unsigned long long>(key) > INT_MAX) {
        pthread_key_delete(key);
        return -1;
    }
    return static_cast<int>(key);
}

bool ThreadIndexFree(int index) { return index >= 0 && pthread_key_delete(pthread_key_t(index)) == 0; }

void* ThreadIndexGet(int index) { return index >= 0 ? pthread_getspecific(pthread_key_t(index)) : nullptr; }

bool ThreadIndexSet(int index, void* value)
{
    return index >= 0 && pthread_setspecific(pthread_key_t(index), value) == 0;
}

} // namespace os
} // namespace duvuro
