// Heap policies for the container tests: they count the blocks they have
// out and have ever made, remember the size of the last one and can be made
// to refuse.
#ifndef DUVURO_TESTS_TEST_ALLOCATORS_H
#define DUVURO_TESTS_TEST_ALLOCATORS_H

#include <cstddef>

#include "duvuro/gumem.h"

namespace testalloc {

// Tag gives each test file counters of its own, so that one file's blocks
// never show in another's count when the whole program runs in one process.
template <class Tag>
class CountingAllocator {
public:
    static void* AllocateBytes(size_t size)
    {
        if (s_refuse)
            return nullptr;
        s_lastSize = size;
        void* p = GuMemAlloc(size);
        if (p) {
            ++s_live;
            ++s_made;
        }
        return p;
    }
    static void DeallocateBytes(void* p)
    {
        if (p)
            --s_live;
        GuMemFree(p);
    }
    static void* ReallocateBytes(void* p, size_t size) { return s_refuse ? nullptr : GuMemRealloc(p, size); }

    static void Reset()
    {
        s_refuse = false;
        s_live = 0;
        s_made = 0;
        s_lastSize = 0;
    }

    static inline bool s_refuse = false;
    static inline int s_live = 0;
    static inline int s_made = 0;
    static inline size_t s_lastSize = 0;

    CountingAllocator() = delete;
};

} // namespace testalloc

#endif
