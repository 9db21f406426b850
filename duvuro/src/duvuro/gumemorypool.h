// GuMemoryPool, a general-purpose block heap with size-class free lists,
// and the per-thread pools that GuTemplateClassAllocator hands out.
#ifndef DUVURO_GUMEMORYPOOL_H
#define DUVURO_GUMEMORYPOOL_H

#include <cstddef>
#include <cstdint>

#include "duvuro/guobject.h"
#include "duvuro/gutypes.h"

class GuCriticalSection;
class GuMemoryPool;

namespace duvuro {
namespace detail {
bool MemoryPoolIsConsistent(const GuMemoryPool& pool);
} // namespace detail
} // namespace duvuro

// Carves variable-size chunks out of large GuMemAlloc blocks. A released
// chunk merges with the free chunks beside it and waits on one of three
// free lists (chunks of up to 128 bytes, up to 512, larger), each sorted by
// size; a request takes the smallest free chunk that fits, split when more
// than 64 bytes would be left over, before it carves new room. A block goes
// back to the heap once all of it is free; the current block, the one
// being carved, stays when it empties, to be carved again.
//
// A request of n bytes takes a chunk of n + 24 bytes (a 16-byte head before
// the caller's bytes, 8 after them), rounded up to a multiple of 16, and at
// least 64: Allocate(1) takes 64 bytes and records 40 as its size,
// Allocate(100) takes 128. Every address handed out is 16-byte aligned, as
// the platform heap's are. A request larger than the block size gets a
// block of its own.
//
// Built thread-safe, the pool serialises Allocate, Deallocate, Reallocate,
// Clear, GetBlockCount and GetFreedUnusedCount with its own
// GuCriticalSection; otherwise one thread at a time may use it. Used in
// place, never copied.
class DUVURO_API GuMemoryPool : public GuDynObject {
public:
    // The header at the start of every block; the block's data follows it.
    struct alignas(16) GuMemBlockStr {
        uint64_t size;        // data bytes of the block
        GuMemBlockStr* older; // toward the oldest block of the chain
        GuMemBlockStr* newer; // toward the newest block
        unsigned char* data;  // the first data byte
        uint64_t bytesInUse;  // bytes of the chunks handed out from this block
    };

    // The layout of a free chunk at the start of its bytes. The last 8
    // bytes of the chunk repeat its size, so that the chunk after it finds
    // it when it is released.
    struct _GuUnusedMemStr {
        unsigned char tag; // kTagFree
        unsigned char unused[7];
        uint64_t size;         // total bytes of the chunk
        _GuUnusedMemStr* next; // larger or equal, in its list
        _GuUnusedMemStr* prev; // smaller or equal
        _GuUnusedMemStr* self; // the chunk's own address
        GuMemBlockStr* block;  // the block holding it
    };

    // The first byte of every chunk. An allocated chunk holds its data size
    // (the caller's bytes) 8 bytes on, and the caller's bytes from byte 16.
    enum ChunkTag : unsigned char {
        kTagAllocated = 0xF3,   // handed out by Allocate
        kTagReallocated = 0xF4, // passed through Reallocate
        kTagFree = 0xF6,        // on a free list
        kTagRetired = 0xF7,     // released, taken off a list or absorbed by a neighbour
        kTagMoved = 0xF8,       // made by a Reallocate that moved the bytes
    };

    // What the pool has done since it was made.
    struct Statistics {
        uint64_t allocations;   // requests of a non-zero size
        uint64_t fromFreeList;  // requests served from a free list
        uint64_t reallocations; // Reallocate with a pointer
        uint64_t releases;      // releases of a held chunk
        uint64_t rollBacks;     // releases that moved the cursor back
        uint64_t carved;        // requests carved from the current block
    };

    // No block is made until the first request.
    explicit GuMemoryPool(uint64_t blockSize = 65536, bool threadSafe = false);
    // Frees every block, unless the library has been shut down: the blocks
    // are then left to process exit.
    ~GuMemoryPool() override;

    GuMemoryPool(const GuMemoryPool&) = delete;
    GuMemoryPool& operator=(const GuMemoryPool&) = delete;

    // n bytes (zero-filled when asked); null for 0, for a size no block can
    // hold, for an exhausted heap or a lock that cannot be taken.
    void* Allocate(size_t n, bool zeroFill = false);
    // Null, a pointer in none of the blocks and a chunk that is not handed
    // out (released already) are ignored.
    void Deallocate(void* p);
    // A null p allocates. Otherwise p keeps its place when it shrinks, when
    // it is the newest chunk and the block has room, or when a free chunk
    // after it has the room; else its bytes move to a new chunk and p is
    // released. Reallocate(p, 0) keeps p, shrunk to 40 bytes. Null for a p
    // the pool does not hand out, and on failure, when p stays valid.
    void* Reallocate(void* p, size_t n);
    // Frees every block and gives their number; -1 when the lock cannot be
    // taken. Every chunk is invalid after it.
    int Clear();

    // Blocks in the chain; 0 when the lock cannot be taken.
    uint64_t GetBlockCount();
    // Chunks on the three free lists; 0 when the lock cannot be taken.
    uint64_t GetFreedUnusedCount();
    uint64_t GetBlockSize() const { return m_nBlockSize; }

    // A copy of the counters (zeros when the lock cannot be taken).
    Statistics GetStatistics();

private:
    static constexpr int kClasses = 3;
    // Free chunks of up to this size are also filed by exact size (below).
    static constexpr size_t kIndexedLimit = 8192;
    static constexpr size_t kRuns = kIndexedLimit / 16 + 1;
    static constexpr size_t kRunWords = (kRuns + 63) / 64;

    // The chunks of one size in a list: the first and last of them, which
    // lie next to each other.
    struct SizeRun {
        unsigned char* first;
        unsigned char* last;
    };
    // The size runs of each list (64 to 128 bytes, 144 to 512, 528 to the
    // limit).
    static constexpr size_t FirstRunOf(int k) { return k == 0 ? 4 : k == 1 ? 9 : 33; }
    static constexpr size_t LastRunOf(int k) { return k == 0 ? 8 : k == 1 ? 32 : kRuns - 1; }

    void* internalAllocate(size_t n);
    // A null block is looked up.
    void internalDeallocate(void* p, GuMemBlockStr* block);
    // The smallest free chunk of at least chunkSize bytes, handed out; null
    // when no free chunk fits.
    void* PopFreeMem(size_t chunkSize);
    // Frees a chunk that has left use: merged with the free chunks beside
    // it, taken back by the cursor, its block given back when all of it is
    // free, or filed on its list.
    void PushFreeMem(unsigned char* chunk, size_t size, GuMemBlockStr* block);
    // A block of dataSize data bytes, not yet in the chain; null when the
    // heap fails.
    GuMemBlockStr* CreateNewBlock(size_t dataSize);
    // The block whose data holds p, the current block first; null for none.
    GuMemBlockStr* GetBlockFromPtr(const void* p) const;

    // The chunk before p when it is one the pool has handed out; else null.
    unsigned char* HandedOut(const void* p, const GuMemBlockStr* block) const;
    // Whether a free chunk of the lists starts at c in the block.
    bool IsFreeChunk(const unsigned char* c, const GuMemBlockStr* block) const;
    // The end of what has been carved of a block.
    const unsigned char* CarvedEnd(const GuMemBlockStr* block) const;
    unsigned char* CarveAtCursor(size_t chunkSize);
    // Files a free chunk on its list, in order of size.
    void InsertFree(unsigned char* c, size_t size, GuMemBlockStr* block);
    bool HasRun(size_t run) const;
    // The smallest (largest) size run from..to that holds chunks; kRuns for
    // none.
    size_t NextRun(size_t from, size_t to) const;
    size_t PrevRun(size_t from, size_t to) const;
    void RemoveFree(unsigned char* c);
    void AppendNewest(GuMemBlockStr* block);
    // Takes a block out of the chain and gives it back to the heap.
    void FreeBlock(GuMemBlockStr* block);

    friend bool duvuro::detail::MemoryPoolIsConsistent(const GuMemoryPool& pool);

    Statistics m_stats;
    uint64_t m_nBlockSize;
    unsigned char* m_pCurrentStart;
    unsigned char* m_pCurrentEnd;
    unsigned char* m_pCursor;
    unsigned char* m_pFreeHead[kClasses];
    unsigned char* m_pFreeTail[kClasses];
    GuCriticalSection* m_pLock; // present only when built thread-safe
    GuMemBlockStr* m_pCurrent;
    GuMemBlockStr* m_pOldest;
    GuMemBlockStr* m_pNewest;
    uint64_t m_nFreeChunks;
    // Where each size up to the limit lies in its list (indexed by size /
    // 16), which sizes are there, and the first larger chunk of the last
    // list: a request finds its chunk and a released chunk its place
    // without walking the lists.
    SizeRun m_runs[kRuns];
    uint64_t m_runMask[kRunWords];
    unsigned char* m_pBeyond;
};

extern "C" {
// The calling thread's pool, or null when GU_MEMORYPOOL_ENABLE is off (the
// switch is read once per process, at the first call; library start-up
// makes that call). A thread's first call makes its pool, not thread-safe:
// blocks of 10500096 bytes for the call that read the switch, of 262144
// bytes for every other thread. The pool made for a thread is destroyed
// when the thread ends (with every chunk of it), or by DuvUroTerminate for
// the thread that shuts the library down; null when no pool can be made.
DUVURO_API GuMemoryPool* GuTemplateClassAllocator();
// Installs pool (null allowed) as the calling thread's pool and gives the
// previous one. The pools passed in and out here are the caller's to
// destroy, the library's own pool of the thread included once it has been
// handed out.
DUVURO_API GuMemoryPool* GuThreadMemPoolSetAllocator(GuMemoryPool* pool);
} // extern "C"

namespace duvuro {
namespace detail {

// Library shut-down: destroys the calling thread's own pool, if it has one.
void EndThreadMemoryPool();

// Tests: sets the per-thread pool switch as if it had been read (-1 makes
// the next call read it).
void SetMemoryPoolSwitchForTesting(int state);
// Tests: how many of the pools GuTemplateClassAllocator made the library
// still owns (not destroyed, not handed out).
int LiveThreadMemoryPools();
// Tests: whether the pool's blocks are tiled by its chunks, its lists
// sorted and every free chunk on them.
bool MemoryPoolIsConsistent(const GuMemoryPool& pool);

} // namespace detail
} // namespace duvuro

#endif
