// The atomic operations of the IPC channels on the words of a shared area.
// The area is plain memory shared with other processes, so its words are
// reached through the compiler's atomic built-ins rather than std::atomic
// objects. Sequentially consistent throughout: a side that counts itself
// waiting and then looks at a block must see what the other side did before
// it looked at the count. Internal: not installed.
#ifndef DUVURO_DETAIL_GUIPCWORDS_H
#define DUVURO_DETAIL_GUIPCWORDS_H

#include <cstdint>

namespace duvuro {
namespace detail {

template <class T>
inline T IpcLoad(const T* word)
{
    return __atomic_load_n(word, __ATOMIC_SEQ_CST);
}

// A word that no other side orders anything by (a block's fields, read or
// written by whoever holds the block), read or written whole.
template <class T>
inline T IpcLoadRelaxed(const T* word)
{
    return __atomic_load_n(word, __ATOMIC_RELAXED);
}

template <class T>
inline void IpcStoreRelaxed(T* word, T value)
{
    __atomic_store_n(word, value, __ATOMIC_RELAXED);
}

template <class T>
inline bool IpcSwap(T* word, T expected, T desired)
{
    return __atomic_compare_exchange_n(word, &expected, desired, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

// The value before the addition.
template <class T>
inline T IpcAdd(T* word, T value)
{
    return __atomic_fetch_add(word, value, __ATOMIC_SEQ_CST);
}

template <class T>
inline T IpcExchange(T* word, T value)
{
    return __atomic_exchange_n(word, value, __ATOMIC_SEQ_CST);
}

} // namespace detail
} // namespace duvuro

#endif
