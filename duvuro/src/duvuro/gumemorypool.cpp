// The memory pool, and the per-thread pools with their switch.
#include "duvuro/gumemorypool.h"

#include <atomic>
#include <cstring>
#include <new>

#include "duvuro/detail/guchain.h"
#include "duvuro/gucriticalsection.h"
#include "duvuro/gulibstate.h"
#include "duvuro/gumem.h"
#include "duvuro/guvariable.h"
#include "duvuro/os/guos.h"

namespace {

typedef GuMemoryPool::GuMemBlockStr Block;
typedef GuMemoryPool::_GuUnusedMemStr FreeChunk;

// Chunks start 16-byte aligned and are multiples of 16 bytes, so that the
// caller's bytes, 16 bytes into a chunk, are aligned as the heap's are.
constexpr size_t kAlign = 16;
constexpr size_t kHead = 16;     // tag, 7 unused bytes, the data size
constexpr size_t kOverhead = 24; // the head and the 8 bytes after the caller's
constexpr size_t kMinChunk = 64;
static_assert(sizeof(Block) % kAlign == 0, "a block's data must start aligned");
static_assert(sizeof(FreeChunk) + sizeof(uint64_t) <= kMinChunk, "a free chunk's fields and its size at its end");

// The thresholds of the splits and of the room taken whole.
constexpr size_t kSplitSlack = 64; // a free chunk larger than the need by more is split
constexpr size_t kCarveSlack = 65; // less room than this after a carved chunk goes with it
constexpr size_t kGrowSlack = 64;  // less room than this after a growth at the cursor goes with it
constexpr size_t kShrinkMin = 65;  // a shrink by this much or more gives its tail back
constexpr size_t kRoomMin = 48;    // the room a block is left with becomes a free chunk above this
// Mended: n + 24 wrapped for the largest sizes and gave a tiny chunk.
constexpr size_t kMaxRequest = SIZE_MAX / 2;

constexpr size_t kSizeAt = offsetof(FreeChunk, size); // also the data size of an allocated chunk
constexpr size_t kNextAt = offsetof(FreeChunk, next);
constexpr size_t kPrevAt = offsetof(FreeChunk, prev);
constexpr size_t kSelfAt = offsetof(FreeChunk, self);
constexpr size_t kBlockAt = offsetof(FreeChunk, block);

// Chunk fields are read and written bytewise: one address holds an
// allocated chunk's head, a free chunk's links or the caller's bytes in
// turn.
inline uint64_t Load(const unsigned char* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store(unsigned char* p, uint64_t v) { std::memcpy(p, &v, sizeof v); }

template <class T>
inline T* LoadPtr(const unsigned char* p)
{
    T* v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
inline void StorePtr(unsigned char* p, T* v)
{
    std::memcpy(p, &v, sizeof v);
}

inline uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

inline size_t SizeOf(const unsigned char* c) { return size_t(Load(c + kSizeAt)); }
inline unsigned char* NextOf(const unsigned char* c) { return LoadPtr<unsigned char>(c + kNextAt); }
inline unsigned char* PrevOf(const unsigned char* c) { return LoadPtr<unsigned char>(c + kPrevAt); }
inline void SetNext(unsigned char* c, unsigned char* v) { StorePtr(c + kNextAt, v); }
inline void SetPrev(unsigned char* c, unsigned char* v) { StorePtr(c + kPrevAt, v); }
inline Block* BlockOf(const unsigned char* c) { return LoadPtr<Block>(c + kBlockAt); }

inline bool IsAllocatedTag(unsigned char tag)
{
    return tag == GuMemoryPool::kTagAllocated || tag == GuMemoryPool::kTagReallocated || tag == GuMemoryPool::kTagMoved;
}

// The chunk a request of n bytes takes.
inline size_t ChunkSizeFor(size_t n)
{
    const size_t s = (n + kOverhead + kAlign - 1) & ~(kAlign - 1);
    return s < kMinChunk ? kMinChunk : s;
}

// The free list of a chunk size: up to 128 bytes, up to 512, larger.
inline int ClassOf(size_t size) { return size <= 128 ? 0 : size <= 512 ? 1 : 2; }

// The block size floored to whole chunks: every chunk size is a multiple
// of 16, so an ordinary block's data is too.
inline size_t OrdinaryDataSize(uint64_t blockSize) { return size_t(blockSize) & ~(kAlign - 1); }

} // namespace

GuMemoryPool::GuMemoryPool(uint64_t blockSize, bool threadSafe)
    : m_stats(),
      m_nBlockSize(blockSize),
      m_pCurrentStart(nullptr),
      m_pCurrentEnd(nullptr),
      m_pCursor(nullptr),
      m_pFreeHead(),
      m_pFreeTail(),
      m_pLock(threadSafe ? new (std::nothrow) GuCriticalSection(true) : nullptr),
      m_pCurrent(nullptr),
      m_pOldest(nullptr),
      m_pNewest(nullptr),
      m_nFreeChunks(0),
      m_runs(),
      m_runMask(),
      m_pBeyond(nullptr)
{
}

GuMemoryPool::~GuMemoryPool()
{
    if (!DuvUroIsTerminated())
        Clear();
    delete m_pLock;
    m_pLock = nullptr;
}

// ---- blocks -------------------------------------------------------------------------------
// The private steps are inline: used in this file alone, and so open to the
// compiler even where the exported class's members could be interposed.

inline GuMemoryPool::GuMemBlockStr* GuMemoryPool::CreateNewBlock(size_t dataSize)
{
    if (dataSize > SIZE_MAX - sizeof(Block))
        return nullptr;
    Block* block = static_cast<Block*>(GuMemAlloc(sizeof(Block) + dataSize));
    if (!block)
        return nullptr;
    block->size = dataSize;
    block->older = block->newer = nullptr;
    block->data = reinterpret_cast<unsigned char*>(block + 1);
    block->bytesInUse = 0;
    return block;
}

inline void GuMemoryPool::AppendNewest(Block* block) { duvuro::detail::ChainAppendNewest(m_pOldest, m_pNewest, block); }

inline void GuMemoryPool::FreeBlock(Block* block)
{
    duvuro::detail::ChainUnlink(m_pOldest, m_pNewest, block);
    if (block == m_pCurrent) {
        m_pCurrent = nullptr;
        m_pCurrentStart = m_pCurrentEnd = m_pCursor = nullptr;
    }
    GuMemFree(block);
}

inline GuMemoryPool::GuMemBlockStr* GuMemoryPool::GetBlockFromPtr(const void* p) const
{
    const uintptr_t a = Address(p);
    auto holds = [a](const Block* block) {
        const uintptr_t d = Address(block->data);
        return a >= d && a - d < block->size;
    };
    if (m_pCurrent && holds(m_pCurrent))
        return m_pCurrent;
    // Mended: the search went from the current block to the older ones, so
    // a chunk in a block made after the current one (every block of an
    // oversized request) was never found, and never given back.
    for (Block* block = m_pNewest; block; block = block->older)
        if (block != m_pCurrent && holds(block))
            return block;
    return nullptr;
}

inline const unsigned char* GuMemoryPool::CarvedEnd(const Block* block) const
{
    return block == m_pCurrent ? m_pCursor : block->data + block->size;
}

// ---- chunks -------------------------------------------------------------------------------

inline unsigned char* GuMemoryPool::HandedOut(const void* p, const Block* block) const
{
    const uintptr_t a = Address(p);
    const uintptr_t end = Address(CarvedEnd(block));
    if (a % kAlign || a < Address(block->data) + kHead || a >= end)
        return nullptr;
    unsigned char* c = static_cast<unsigned char*>(const_cast<void*>(p)) - kHead;
    const uintptr_t room = end - Address(c);
    // Mended: a second release of a chunk filed it twice and tied its
    // list into a loop. Only a chunk that is handed out has these tags.
    if (room < kMinChunk || !IsAllocatedTag(c[0]))
        return nullptr;
    const uint64_t data = Load(c + kSizeAt);
    if (data < kMinChunk - kOverhead || data > room - kOverhead || (data + kOverhead) % kAlign)
        return nullptr;
    return c;
}

inline bool GuMemoryPool::IsFreeChunk(const unsigned char* c, const Block* block) const
{
    const uintptr_t a = Address(c);
    const uintptr_t end = Address(CarvedEnd(block));
    if (a % kAlign || a < Address(block->data) || a >= end || end - a < kMinChunk)
        return false;
    if (c[0] != kTagFree || LoadPtr<const unsigned char>(c + kSelfAt) != c || BlockOf(c) != block)
        return false;
    const uint64_t size = Load(c + kSizeAt);
    return size >= kMinChunk && size % kAlign == 0 && size <= end - a && Load(c + size - sizeof(uint64_t)) == size;
}

inline bool GuMemoryPool::HasRun(size_t run) const { return (m_runMask[run / 64] >> (run % 64)) & 1; }

inline size_t GuMemoryPool::NextRun(size_t from, size_t to) const
{
    if (from > to)
        return kRuns;
    size_t word = from / 64;
    uint64_t bits = m_runMask[word] & (~uint64_t(0) << (from % 64));
    for (;;) {
        if (bits) {
            const size_t run = word * 64 + size_t(__builtin_ctzll(bits));
            return run <= to ? run : kRuns;
        }
        if (++word > to / 64)
            return kRuns;
        bits = m_runMask[word];
    }
}

inline size_t GuMemoryPool::PrevRun(size_t from, size_t to) const
{
    if (from > to)
        return kRuns;
    size_t word = to / 64;
    uint64_t bits = m_runMask[word] & (~uint64_t(0) >> (63 - to % 64));
    for (;;) {
        if (bits) {
            const size_t run = word * 64 + 63 - size_t(__builtin_clzll(bits));
            return run >= from ? run : kRuns;
        }
        if (word-- == from / 64)
            return kRuns;
        bits = m_runMask[word];
    }
}

inline void GuMemoryPool::InsertFree(unsigned char* c, size_t size, Block* block)
{
    c[0] = kTagFree;
    Store(c + kSizeAt, size);
    StorePtr(c + kSelfAt, c);
    StorePtr(c + kBlockAt, block);
    Store(c + size - sizeof(uint64_t), size);

    const int k = ClassOf(size);
    const bool indexed = size <= kIndexedLimit;
    const size_t run = size / kAlign;
    // The chunk goes before this one; none: at the tail. The sizes of the
    // head and the tail are read from the runs where they can be, without
    // touching those chunks.
    unsigned char* before = nullptr;
    if (indexed) {
        if (!HasRun(run)) {
            // No equal size: its place in the order of sizes.
            const size_t larger = NextRun(run + 1, LastRunOf(k));
            before = larger < kRuns ? m_runs[larger].first : k == 2 ? m_pBeyond : nullptr;
        } else if (PrevRun(FirstRunOf(k), run - 1) == kRuns) {
            // The head has this size: before the head.
            before = m_runs[run].first;
        } else {
            // Among its equals: after them when the list is searched from
            // the tail (the size is more than 0.4 times the tail's), else
            // before them.
            const size_t tail = k == 2 && m_pBeyond ? SizeOf(m_pFreeTail[k]) : PrevRun(run, LastRunOf(k)) * kAlign;
            const bool fromTail = float(size) > 0.4f * float(tail);
            before = fromTail ? NextOf(m_runs[run].last) : m_runs[run].first;
        }
    } else if (unsigned char* head = m_pFreeHead[k]) {
        if (SizeOf(head) >= size) {
            before = head;
        } else if (float(size) > 0.4f * float(SizeOf(m_pFreeTail[k]))) {
            unsigned char* x = m_pFreeTail[k];
            while (SizeOf(x) > size)
                x = PrevOf(x);
            before = NextOf(x);
        } else {
            // Every chunk before the first unindexed one is smaller.
            unsigned char* x = m_pBeyond;
            while (x && SizeOf(x) < size)
                x = NextOf(x);
            before = x;
        }
    }

    if (before) {
        unsigned char* prev = PrevOf(before);
        SetPrev(c, prev);
        SetNext(c, before);
        SetPrev(before, c);
        if (prev)
            SetNext(prev, c);
        else
            m_pFreeHead[k] = c;
    } else {
        unsigned char* tail = m_pFreeTail[k];
        SetPrev(c, tail);
        SetNext(c, nullptr);
        if (tail)
            SetNext(tail, c);
        else
            m_pFreeHead[k] = c;
        m_pFreeTail[k] = c;
    }

    if (indexed) {
        SizeRun& r = m_runs[run];
        if (!HasRun(run)) {
            r.first = r.last = c;
            m_runMask[run / 64] |= uint64_t(1) << (run % 64);
        } else if (NextOf(c) == r.first) {
            r.first = c;
        } else {
            r.last = c;
        }
    } else if (!m_pBeyond || before == m_pBeyond) {
        m_pBeyond = c;
    }
    ++m_nFreeChunks;
}

inline void GuMemoryPool::RemoveFree(unsigned char* c)
{
    const size_t size = SizeOf(c);
    const int k = ClassOf(size);
    unsigned char* next = NextOf(c);
    unsigned char* prev = PrevOf(c);
    if (prev)
        SetNext(prev, next);
    else
        m_pFreeHead[k] = next;
    if (next)
        SetPrev(next, prev);
    else
        m_pFreeTail[k] = prev;
    if (size <= kIndexedLimit) {
        const size_t run = size / kAlign;
        SizeRun& r = m_runs[run];
        if (r.first == c && r.last == c) {
            r.first = r.last = nullptr;
            m_runMask[run / 64] &= ~(uint64_t(1) << (run % 64));
        } else if (r.first == c) {
            r.first = next;
        } else if (r.last == c) {
            r.last = prev;
        }
    } else if (c == m_pBeyond) {
        m_pBeyond = next;
    }
    c[0] = kTagRetired;
    --m_nFreeChunks;
}

inline void* GuMemoryPool::PopFreeMem(size_t chunkSize)
{
    // The first chunk of the smallest size that fits: what the walks of the
    // lists find.
    unsigned char* c = nullptr;
    if (chunkSize <= kIndexedLimit) {
        const size_t run = NextRun(chunkSize / kAlign, kRuns - 1);
        c = run < kRuns ? m_runs[run].first : m_pBeyond;
        if (!c)
            return nullptr;
    } else {
        unsigned char* tail = m_pFreeTail[2];
        if (!m_pBeyond || SizeOf(tail) < chunkSize)
            return nullptr;
        if (SizeOf(m_pBeyond) >= chunkSize) {
            c = m_pBeyond;
        } else if (float(chunkSize) > 0.4f * float(SizeOf(tail))) {
            c = tail;
            while (SizeOf(PrevOf(c)) >= chunkSize)
                c = PrevOf(c);
        } else {
            c = m_pBeyond;
            while (SizeOf(c) < chunkSize)
                c = NextOf(c);
        }
    }
    size_t size = SizeOf(c);
    Block* block = BlockOf(c);
    RemoveFree(c);
    if (size > chunkSize + kSplitSlack) {
        InsertFree(c + chunkSize, size - chunkSize, block);
        size = chunkSize;
    }
    c[0] = kTagAllocated;
    Store(c + kSizeAt, size - kOverhead);
    block->bytesInUse += size;
    return c + kHead;
}

inline void GuMemoryPool::PushFreeMem(unsigned char* c, size_t size, Block* block)
{
    unsigned char* start = c;
    size_t total = size;
    const bool atCursor = block == m_pCurrent && c + size == m_pCursor;
    if (m_nFreeChunks) {
        unsigned char* next = c + size;
        if (!atCursor && IsFreeChunk(next, block)) {
            total += SizeOf(next);
            RemoveFree(next);
        }
        // The 8 bytes before the chunk are the size of a free chunk before
        // it; those of an allocated one fail the checks.
        const size_t before = size_t(c - block->data);
        if (before >= kMinChunk) {
            const uint64_t prevSize = Load(c - sizeof(uint64_t));
            if (prevSize >= kMinChunk && prevSize <= before && IsFreeChunk(c - prevSize, block) &&
                SizeOf(c - prevSize) == prevSize) {
                start = c - prevSize;
                total += size_t(prevSize);
                RemoveFree(start);
            }
        }
    }
    if (block == m_pCurrent && start + total == m_pCursor) {
        // A free chunk just before the cursor goes back with it, so that a
        // block whose chunks are all released is empty again.
        m_pCursor = start;
        ++m_stats.rollBacks;
        return;
    }
    if (block != m_pCurrent && start == block->data && block->size - total < kMinChunk) {
        // All of the block is free (what follows the chunk can hold none).
        FreeBlock(block);
        return;
    }
    InsertFree(start, total, block);
}

inline unsigned char* GuMemoryPool::CarveAtCursor(size_t chunkSize)
{
    const size_t room = size_t(m_pCurrentEnd - m_pCursor);
    const size_t take = room - chunkSize < kCarveSlack ? room : chunkSize;
    unsigned char* c = m_pCursor;
    m_pCursor += take;
    c[0] = kTagAllocated;
    Store(c + kSizeAt, take - kOverhead);
    m_pCurrent->bytesInUse += take;
    return c + kHead;
}

inline void* GuMemoryPool::internalAllocate(size_t n)
{
    if (n == 0)
        return nullptr;
    ++m_stats.allocations;
    if (n > kMaxRequest)
        return nullptr;
    const size_t s = ChunkSizeFor(n);
    if (m_nFreeChunks) {
        if (void* p = PopFreeMem(s)) {
            ++m_stats.fromFreeList;
            return p;
        }
    }
    if (m_pCurrent && size_t(m_pCurrentEnd - m_pCursor) > s) {
        ++m_stats.carved;
        return CarveAtCursor(s);
    }
    if (s > m_nBlockSize) {
        // A block of its own, which never becomes current.
        Block* block = CreateNewBlock(s);
        if (!block)
            return nullptr;
        AppendNewest(block);
        unsigned char* c = block->data;
        c[0] = kTagAllocated;
        Store(c + kSizeAt, s - kOverhead);
        block->bytesInUse = s;
        return c + kHead;
    }
    Block* block = CreateNewBlock(OrdinaryDataSize(m_nBlockSize));
    if (!block)
        return nullptr;
    if (Block* old = m_pCurrent) {
        unsigned char* rest = m_pCursor;
        const size_t room = size_t(m_pCurrentEnd - m_pCursor);
        m_pCurrent = nullptr;
        // The room left joins a free chunk before it: once every chunk of
        // the old block is released, the block is one free chunk and goes
        // back to the heap.
        if (room > kRoomMin)
            PushFreeMem(rest, room, old);
    }
    AppendNewest(block);
    m_pCurrent = block;
    m_pCurrentStart = m_pCursor = block->data;
    m_pCurrentEnd = block->data + block->size;
    return CarveAtCursor(s);
}

inline void GuMemoryPool::internalDeallocate(void* p, Block* block)
{
    if (!block)
        block = GetBlockFromPtr(p);
    if (!block)
        return;
    unsigned char* c = HandedOut(p, block);
    if (!c)
        return;
    ++m_stats.releases;
    const size_t size = size_t(Load(c + kSizeAt)) + kOverhead;
    if (c == block->data && size == block->size) {
        FreeBlock(block);
        return;
    }
    block->bytesInUse -= size;
    c[0] = kTagRetired;
    PushFreeMem(c, size, block);
}

// ---- the public operations ----------------------------------------------------------------

void* GuMemoryPool::Allocate(size_t n, bool zeroFill)
{
    if (!m_pLock && !zeroFill)
        return internalAllocate(n);
    GuCriticalSectionLock hold(m_pLock);
    if (!hold.IsAcquired())
        return nullptr;
    void* p = internalAllocate(n);
    if (p && zeroFill)
        std::memset(p, 0, n);
    return p;
}

void GuMemoryPool::Deallocate(void* p)
{
    if (!p)
        return;
    if (!m_pLock) {
        internalDeallocate(p, nullptr);
        return;
    }
    GuCriticalSectionLock hold(m_pLock);
    if (!hold.IsAcquired())
        return;
    internalDeallocate(p, nullptr);
}

void* GuMemoryPool::Reallocate(void* p, size_t n)
{
    GuCriticalSectionLock hold(m_pLock);
    if (!hold.IsAcquired())
        return nullptr;
    if (!p)
        return internalAllocate(n);
    ++m_stats.reallocations;
    Block* block = GetBlockFromPtr(p);
    unsigned char* c = block ? HandedOut(p, block) : nullptr;
    if (!c || n > kMaxRequest)
        return nullptr;
    c[0] = kTagReallocated;
    const size_t oldData = size_t(Load(c + kSizeAt));
    const size_t oldChunk = oldData + kOverhead;
    // Kept: a size of 0 shrinks to the smallest chunk rather than releasing.
    const size_t newChunk = ChunkSizeFor(n);
    const size_t newData = newChunk - kOverhead;
    if (newData == oldData)
        return p;

    if (newData < oldData) {
        if (oldData - newData >= kShrinkMin) {
            Store(c + kSizeAt, newData);
            size_t tail = oldChunk - newChunk;
            block->bytesInUse -= tail;
            unsigned char* next = c + oldChunk;
            if (m_nFreeChunks && IsFreeChunk(next, block)) {
                tail += SizeOf(next);
                RemoveFree(next);
            }
            InsertFree(c + newChunk, tail, block);
        }
        return p;
    }

    size_t growth = newChunk - oldChunk;
    if (block == m_pCurrent && c + oldChunk == m_pCursor && size_t(m_pCurrentEnd - m_pCursor) >= growth) {
        const size_t room = size_t(m_pCurrentEnd - m_pCursor);
        if (room - growth < kGrowSlack)
            growth = room;
        m_pCursor += growth;
        Store(c + kSizeAt, oldData + growth);
        Store(c + oldChunk + growth - sizeof(uint64_t), oldData + growth);
        block->bytesInUse += growth;
        return p;
    }
    unsigned char* next = c + oldChunk;
    if (m_nFreeChunks && IsFreeChunk(next, block) && oldChunk + SizeOf(next) >= newChunk) {
        const size_t neighbour = SizeOf(next);
        RemoveFree(next);
        if (neighbour - growth > kSplitSlack)
            InsertFree(c + newChunk, neighbour - growth, block);
        else
            growth = neighbour;
        Store(c + kSizeAt, oldData + growth);
        Store(c + oldChunk + growth - sizeof(uint64_t), oldData + growth);
        block->bytesInUse += growth;
        return p;
    }

    void* q = internalAllocate(n);
    if (!q)
        return nullptr;
    unsigned char* moved = static_cast<unsigned char*>(q) - kHead;
    moved[0] = kTagMoved;
    const size_t movedData = size_t(Load(moved + kSizeAt));
    std::memcpy(q, p, oldData < movedData ? oldData : movedData);
    internalDeallocate(p, block);
    return q;
}

int GuMemoryPool::Clear()
{
    GuCriticalSectionLock hold(m_pLock);
    if (!hold.IsAcquired())
        return -1;
    int count = 0;
    Block* block = m_pNewest;
    while (block) {
        Block* older = block->older;
        GuMemFree(block);
        ++count;
        block = older;
    }
    m_pOldest = m_pNewest = m_pCurrent = nullptr;
    m_pCurrentStart = m_pCurrentEnd = m_pCursor = nullptr;
    for (int k = 0; k < kClasses; ++k)
        m_pFreeHead[k] = m_pFreeTail[k] = nullptr;
    for (SizeRun& r : m_runs)
        r.first = r.last = nullptr;
    for (uint64_t& word : m_runMask)
        word = 0;
    m_pBeyond = nullptr;
    m_nFreeChunks = 0;
    return count;
}

uint64_t GuMemoryPool::GetBlockCount()
{
    GuCriticalSectionLock hold(m_pLock);
    if (!hold.IsAcquired())
        return 0;
    uint64_t count = 0;
    for (const Block* block = m_pOldest; block; block = block->newer)
        ++count;
    return count;
}

uint64_t GuMemoryPool::GetFreedUnusedCount()
{
    GuCriticalSectionLock hold(m_pLock);
    if (!hold.IsAcquired())
        return 0;
    return m_nFreeChunks;
}

GuMemoryPool::Statistics GuMemoryPool::GetStatistics()
{
    GuCriticalSectionLock hold(m_pLock);
    if (!hold.IsAcquired())
        return Statistics();
    return m_stats;
}

// ---- per-thread pools ---------------------------------------------------------------------

namespace {

// The switch GU_MEMORYPOOL_ENABLE: -1 not read yet, 0 off, 1 on.
enum PoolSwitch : int { kSwitchUnread = -1, kSwitchOff = 0, kSwitchOn = 1 };
std::atomic<int> g_poolSwitch{kSwitchUnread};
std::atomic<int> g_livePools{0};

constexpr uint64_t kStartupBlockSize = 10500096;
constexpr uint64_t kThreadBlockSize = 262144;

// A thread's pool, and the one the library made for it while the library
// still owns that one.
struct ThreadPools {
    GuMemoryPool* pool;
    GuMemoryPool* own;
};

// The library's own pool is always the thread's pool while it owns it.
void DestroyOwnPool(ThreadPools* cell)
{
    if (!cell->own)
        return;
    // Cleared whatever the library's state: these blocks are no one
    // else's, and a pool destroyed after shut-down would leave them.
    cell->own->Clear();
    delete cell->own;
    cell->pool = cell->own = nullptr;
    --g_livePools;
}

// Mended: thread pools were never destroyed, so every thread that ever
// asked for one left its blocks behind.
void EndThread(void* value)
{
    ThreadPools* cell = static_cast<ThreadPools*>(value);
    DestroyOwnPool(cell);
    delete cell;
}

// One slot per process, made on first need. Its cleanup runs on each
// thread that ends with a cell (POSIX: not on the main thread, whose pool
// DuvUroTerminate ends, or process exit).
duvuro::os::ThreadSlot* PoolSlot()
{
    static duvuro::os::ThreadSlot* const slot = duvuro::os::ThreadSlotCreate(EndThread);
    return slot;
}

// The calling thread's cell, made when asked; null without a slot or memory.
ThreadPools* ThreadCell(bool make)
{
    duvuro::os::ThreadSlot* slot = PoolSlot();
    if (!slot)
        return nullptr;
    ThreadPools* cell = static_cast<ThreadPools*>(duvuro::os::ThreadSlotGet(slot));
    if (cell || !make)
        return cell;
    cell = new (std::nothrow) ThreadPools{nullptr, nullptr};
    if (cell && !duvuro::os::ThreadSlotSet(slot, cell)) {
        delete cell;
        cell = nullptr;
    }
    return cell;
}

} // namespace

GuMemoryPool* GuTemplateClassAllocator()
{
    int state = g_poolSwitch.load(std::memory_order_acquire);
    bool readHere = false;
    if (state == kSwitchUnread) {
        // Reading it may build the default application, whose start-up
        // comes back here: the first answer stored wins.
        const int read = GuVariableGetBoolean(u"GU_MEMORYPOOL_ENABLE", false) ? kSwitchOn : kSwitchOff;
        int expected = kSwitchUnread;
        readHere = g_poolSwitch.compare_exchange_strong(expected, read, std::memory_order_acq_rel);
        state = readHere ? read : expected;
    }
    if (state != kSwitchOn)
        return nullptr;
    // No thread-local slot left: no pool, the caller uses the heap.
    ThreadPools* cell = ThreadCell(true);
    if (!cell)
        return nullptr;
    if (cell->pool)
        return cell->pool;
    // GuObject's own operator new answers an exhausted heap with null.
    GuMemoryPool* pool = new GuMemoryPool(readHere ? kStartupBlockSize : kThreadBlockSize, false);
    if (!pool)
        return nullptr;
    cell->pool = cell->own = pool;
    ++g_livePools;
    return pool;
}

GuMemoryPool* GuThreadMemPoolSetAllocator(GuMemoryPool* pool)
{
    ThreadPools* cell = ThreadCell(pool != nullptr);
    if (!cell)
        return nullptr;
    GuMemoryPool* previous = cell->pool;
    // The library's own pool, handed out, is the caller's from now on.
    if (previous == cell->own) {
        if (cell->own)
            --g_livePools;
        cell->own = nullptr;
    }
    cell->pool = pool;
    return previous;
}

namespace duvuro {
namespace detail {

void EndThreadMemoryPool()
{
    if (ThreadPools* cell = ThreadCell(false))
        DestroyOwnPool(cell);
}

void SetMemoryPoolSwitchForTesting(int state) { g_poolSwitch.store(state, std::memory_order_release); }

int LiveThreadMemoryPools() { return g_livePools.load(); }

bool MemoryPoolIsConsistent(const GuMemoryPool& pool)
{
    // The chain, and each block tiled by its chunks.
    uint64_t freeInBlocks = 0;
    bool currentInChain = pool.m_pCurrent == nullptr;
    const Block* older = nullptr;
    for (const Block* block = pool.m_pOldest; block; older = block, block = block->newer) {
        if (block->older != older || block->data != reinterpret_cast<const unsigned char*>(block + 1))
            return false;
        if (block == pool.m_pCurrent) {
            currentInChain = true;
            if (pool.m_pCurrentStart != block->data || pool.m_pCurrentEnd != block->data + block->size ||
                pool.m_pCursor < block->data || pool.m_pCursor > pool.m_pCurrentEnd)
                return false;
        }
        const unsigned char* end = pool.CarvedEnd(block);
        const unsigned char* c = block->data;
        uint64_t inUse = 0;
        bool previousFree = false;
        while (c < end && size_t(end - c) >= kMinChunk) {
            size_t size;
            if (pool.IsFreeChunk(c, block)) {
                // Free chunks beside each other would have merged.
                if (previousFree)
                    return false;
                size = SizeOf(c);
                ++freeInBlocks;
                previousFree = true;
            } else if (pool.HandedOut(c + kHead, block)) {
                size = size_t(Load(c + kSizeAt)) + kOverhead;
                inUse += size;
                previousFree = false;
            } else {
                return false;
            }
            c += size;
        }
        // The current block is carved up to its cursor; another one may end
        // in a rest too small for a chunk.
        if (block == pool.m_pCurrent ? c != end : c > end)
            return false;
        if (inUse != block->bytesInUse)
            return false;
    }
    if (older != pool.m_pNewest || !currentInChain)
        return false;

    // The lists: sorted, in their classes, their links and size runs right.
    uint64_t listed = 0;
    size_t runsSeen = 0;
    const unsigned char* beyond = nullptr;
    for (int k = 0; k < GuMemoryPool::kClasses; ++k) {
        const unsigned char* prev = nullptr;
        for (const unsigned char* c = pool.m_pFreeHead[k]; c; prev = c, c = NextOf(c)) {
            const size_t size = SizeOf(c);
            if (c[0] != GuMemoryPool::kTagFree || ClassOf(size) != k || PrevOf(c) != prev ||
                (prev && SizeOf(prev) > size) || ++listed > freeInBlocks)
                return false;
            if (size > GuMemoryPool::kIndexedLimit) {
                if (!beyond)
                    beyond = c;
                continue;
            }
            const size_t run = size / kAlign;
            const GuMemoryPool::SizeRun& r = pool.m_runs[run];
            if (!pool.HasRun(run))
                return false;
            if (!prev || SizeOf(prev) != size) {
                if (r.first != c)
                    return false;
                ++runsSeen;
            }
            if ((!NextOf(c) || SizeOf(NextOf(c)) != size) && r.last != c)
                return false;
        }
        if (pool.m_pFreeTail[k] != prev)
            return false;
    }
    size_t runsMarked = 0;
    for (uint64_t word : pool.m_runMask)
        runsMarked += size_t(__builtin_popcountll(word));
    return listed == freeInBlocks && listed == pool.m_nFreeChunks && runsSeen == runsMarked && beyond == pool.m_pBeyond;
}

} // namespace detail
} // namespace duvuro
