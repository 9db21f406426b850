// GuCRTAllocator: the heap allocator policy of the container templates.
#ifndef DUVURO_GUCRTALLOCATOR_H
#define DUVURO_GUCRTALLOCATOR_H

#include <cstddef>

#include "duvuro/gumem.h"
#include "duvuro/gutypes.h"

// A policy is a class of static operations only; containers name it as a
// template argument and never make one.
class DUVURO_API GuCRTAllocator {
public:
    // Null for a size of 0 or an exhausted heap.
    static void* AllocateBytes(size_t size) { return GuMemAlloc(size); }
    // Null is ignored.
    static void DeallocateBytes(void* p) { GuMemFree(p); }
    // A null p allocates. Null on failure (p then still valid), and for a
    // size of 0, which frees p.
    static void* ReallocateBytes(void* p, size_t size) { return p ? GuMemRealloc(p, size) : GuMemAlloc(size); }

private:
    GuCRTAllocator() = delete;
};

#endif
