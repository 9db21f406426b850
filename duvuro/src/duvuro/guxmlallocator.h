// GuXmlAllocator: the allocator policy of the XML document model. Every
// node, string, attribute and tree item of a document is carved from that
// document's own page allocator, so that destroying the document gives its
// memory back page by page; storage made while no document is at work
// comes from the calling thread's default page allocator.
//
// The state is per thread and unlocked: a document, its nodes and their
// strings are made, changed and destroyed on the thread that made the
// document (only that thread's state knows the document's pages).
//
// A document's operations select its allocator for their own duration and
// restore the one that was current before, so that storage made outside
// them (a caller's node list, a node made on its own) never lands in a
// document's pages and never ends with that document:
//
//   GuPageAllocator* previous = GuXmlAllocator::SetCurrentAllocator(&pages);
//   ...                         // strings and nodes carved from pages
//   GuXmlAllocator::SetCurrentAllocator(previous);
#ifndef DUVURO_GUXMLALLOCATOR_H
#define DUVURO_GUXMLALLOCATOR_H

#include <cstddef>

#include "duvuro/gucrtallocator.h"
#include "duvuro/gulist.h"
#include "duvuro/gupagealloc.h"
#include "duvuro/gutypes.h"

class DUVURO_API GuXmlAllocator {
public:
    typedef GuTList<GuPageAllocator*, GuCRTAllocator> AllocatorList;

    // A thread's allocators.
    struct ThreadState {
        ThreadState();
        ~ThreadState();
        ThreadState(const ThreadState&) = delete;
        ThreadState& operator=(const ThreadState&) = delete;

        AllocatorList allocators;         // registered, one per document made on this thread (borrowed)
        GuPageAllocator* current;         // none: the default allocator serves
        GuPageAllocator defaultAllocator; // 65,536-byte pages, no lock, no recycling
        const void* discarding;           // internal: the pages being given back whole (see guxmlallocator.cpp)
    };

    // n bytes, not zero-filled, from the calling thread's current allocator,
    // else its default allocator; null when the thread state cannot be made
    // or the page allocator fails.
    static void* AllocateBytes(size_t n);
    // Gives p back to the allocator of the calling thread that owns it (the
    // current one, the registered ones in order, the default one); nothing
    // when none owns it.
    static void DeallocateBytes(void* p);
    // Reallocate of the owner of p (same search); for a null p, of the
    // current or else the default allocator; null when there is no owner.
    static void* ReallocateBytes(void* p, size_t n);

    // Appends alloc (borrowed) to the thread's list; null is ignored.
    static void RegisterPageAllocator(GuPageAllocator* alloc);
    // Removes the first entry equal to alloc and clears the current
    // allocator when it is alloc; never makes the thread state.
    static void UnregisterPageAllocator(GuPageAllocator* alloc);
    // Makes alloc (or none) current; the previous current allocator.
    static GuPageAllocator* SetCurrentAllocator(GuPageAllocator* alloc);
    // Makes the owner of p current (none when nothing owns it); the
    // previous current allocator.
    static GuPageAllocator* SetCurrentAllocatorOf(const void* p);
    // The owner search of DeallocateBytes; null for none.
    static GuPageAllocator* FindOwner(const void* p);
    // The calling thread's state; with create false it is only looked up
    // (null when the thread has none yet). A thread's state, with its
    // default allocator's pages, ends with the thread.
    static ThreadState* GetThreadState(bool create);

private:
    GuXmlAllocator() = delete;
};

#endif
