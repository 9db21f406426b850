// The memory pool: chunk sizes, release at the cursor, merging, best fit
// with its split, oversized blocks, Reallocate, pointers it does not hand
// out, a randomised run against a record of the live chunks, and the
// per-thread pools. The suites named GuMemoryPool* are the ones a thread
// sanitizer run picks up (GuMemoryPoolThreads and GuMemoryPoolShared start
// threads).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "duvuro/gumemorypool.h"

namespace {

using duvuro::detail::MemoryPoolIsConsistent;

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The data size a chunk records, 8 bytes before the caller's.
uint64_t Recorded(const void* p)
{
    uint64_t v;
    std::memcpy(&v, static_cast<const unsigned char*>(p) - 8, sizeof v);
    return v;
}

unsigned char TagOf(const void* p) { return static_cast<const unsigned char*>(p)[-16]; }

// The bytes a chunk is given in the randomised runs: a pattern of its own.
void Fill(void* p, size_t n, uint32_t seed)
{
    unsigned char* b = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(seed + i * 131);
}

// The first byte that differs from its pattern, or n.
size_t FirstBad(const void* p, size_t n, uint32_t seed)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != static_cast<unsigned char>(seed + i * 131))
            return i;
    return n;
}

// Mixed allocations, reallocations and releases of one pool, each chunk's
// bytes checked against the pattern it was given; false at the first
// fault, with the reason.
struct LiveChunk {
    size_t size;
    uint32_t seed;
};

::testing::AssertionResult MixedRun(GuMemoryPool& pool, unsigned seed, int operations, size_t largest,
                                    bool checkStructure)
{
    std::mt19937 rng(seed);
    std::map<uintptr_t, LiveChunk> live;
    std::vector<void*> order; // the live chunks, in no particular order
    auto pickSize = [&]() -> size_t {
        const unsigned r = rng() % 100;
        if (r < 70)
            return 1 + rng() % 256;
        if (r < 95)
            return 1 + rng() % 2048;
        return 1 + rng() % largest;
    };
    auto overlapsOthers = [&](uintptr_t a, size_t n) {
        auto next = live.lower_bound(a);
        if (next != live.end() && next->first < a + n)
            return true;
        if (next != live.begin()) {
            auto prev = std::prev(next);
            if (prev->first + prev->second.size > a)
                return true;
        }
        return false;
    };
    for (int op = 0; op < operations; ++op) {
        const unsigned what = rng() % 10;
        if (what < 5 || order.empty()) {
            const size_t n = pickSize();
            void* p = pool.Allocate(n);
            if (!p)
                return ::testing::AssertionFailure() << "op " << op << ": Allocate(" << n << ") gave null";
            if (Address(p) % 16)
                return ::testing::AssertionFailure() << "op " << op << ": unaligned " << p;
            if (overlapsOthers(Address(p), n))
                return ::testing::AssertionFailure() << "op " << op << ": " << p << " overlaps a live chunk";
            const uint32_t s = rng();
            Fill(p, n, s);
            live[Address(p)] = {n, s};
            order.push_back(p);
        } else {
            const size_t k = rng() % order.size();
            void* p = order[k];
            const LiveChunk chunk = live[Address(p)];
            const size_t bad = FirstBad(p, chunk.size, chunk.seed);
            if (bad != chunk.size)
                return ::testing::AssertionFailure()
                       << "op " << op << ": byte " << bad << " of " << chunk.size << " at " << p << " overwritten";
            live.erase(Address(p));
            if (what < 8) {
                pool.Deallocate(p);
                order[k] = order.back();
                order.pop_back();
            } else {
                const size_t n = pickSize();
                void* q = pool.Reallocate(p, n);
                if (!q)
                    return ::testing::AssertionFailure() << "op " << op << ": Reallocate(" << n << ") gave null";
                const size_t kept = n < chunk.size ? n : chunk.size;
                const size_t badKept = FirstBad(q, kept, chunk.seed);
                if (badKept != kept)
                    return ::testing::AssertionFailure()
                           << "op " << op << ": Reallocate lost byte " << badKept << " of " << kept;
                if (Address(q) % 16 || overlapsOthers(Address(q), n))
                    return ::testing::AssertionFailure() << "op " << op << ": Reallocate gave " << q;
                const uint32_t s = rng();
                Fill(q, n, s);
                live[Address(q)] = {n, s};
                order[k] = q;
            }
        }
        if (checkStructure && op % 1000 == 0 && !MemoryPoolIsConsistent(pool))
            return ::testing::AssertionFailure() << "op " << op << ": the pool's blocks or lists are inconsistent";
    }
    for (void* p : order) {
        const LiveChunk& chunk = live[Address(p)];
        if (FirstBad(p, chunk.size, chunk.seed) != chunk.size)
            return ::testing::AssertionFailure() << "at the end: " << p << " overwritten";
        pool.Deallocate(p);
    }
    if (checkStructure && !MemoryPoolIsConsistent(pool))
        return ::testing::AssertionFailure() << "after the last release: inconsistent";
    return ::testing::AssertionSuccess();
}

} // namespace

// A request takes its size plus 24 bytes, in multiples of 16 and at least
// 64: consecutive requests are carved that far apart, and the chunk records
// its size less the 24.
TEST(GuMemoryPool, ChunkSizes)
{
    struct Row {
        size_t request;
        uint64_t recorded;
        uintptr_t chunk;
    } rows[] = {
        {1, 40, 64},     {40, 40, 64},    {41, 56, 80},    {100, 104, 128},
        {104, 104, 128}, {105, 120, 144}, {576, 584, 608}, {4000, 4008, 4032},
    };
    for (const Row& r : rows) {
        GuMemoryPool pool;
        void* p = pool.Allocate(r.request);
        void* q = pool.Allocate(1);
        ASSERT_TRUE(p && q) << "request " << r.request;
        EXPECT_EQ(Recorded(p), r.recorded) << "request " << r.request;
        EXPECT_EQ(Address(q) - Address(p), r.chunk) << "request " << r.request;
        EXPECT_EQ(TagOf(p), GuMemoryPool::kTagAllocated) << "request " << r.request;
        EXPECT_EQ(Address(p) % 16, 0u) << "request " << r.request;
    }
    GuMemoryPool pool;
    EXPECT_EQ(pool.Allocate(0), nullptr);
    EXPECT_EQ(pool.GetBlockCount(), 0u);
    EXPECT_EQ(pool.GetStatistics().allocations, 0u);
    EXPECT_EQ(pool.GetBlockSize(), 65536u);
}

// Releasing the newest chunk gives the cursor back; a free chunk just
// before the cursor goes back with it, so the order of release leaves no
// free chunk behind either way.
TEST(GuMemoryPool, ReleaseAtTheCursor)
{
    struct Row {
        const char* name;
        bool secondFirst;
        uint64_t freeBetween; // free chunks after the first release
    } rows[] = {{"reverse", true, 0}, {"forward", false, 1}};
    for (const Row& r : rows) {
        GuMemoryPool pool;
        void* a = pool.Allocate(100);
        void* b = pool.Allocate(100);
        pool.Deallocate(r.secondFirst ? b : a);
        EXPECT_EQ(pool.GetFreedUnusedCount(), r.freeBetween) << r.name;
        pool.Deallocate(r.secondFirst ? a : b);
        EXPECT_EQ(pool.GetFreedUnusedCount(), 0u) << r.name;
        EXPECT_EQ(pool.GetStatistics().rollBacks, r.secondFirst ? 2u : 1u) << r.name;
        EXPECT_TRUE(MemoryPoolIsConsistent(pool)) << r.name;
        // The block is empty again and carved from its start.
        EXPECT_EQ(pool.Allocate(100), a) << r.name;
        EXPECT_EQ(pool.GetBlockCount(), 1u) << r.name;
    }
}

// Released neighbours merge into one free chunk that starts at the
// earliest of them: a request of exactly their size gets it back.
TEST(GuMemoryPool, MergeWithNeighbours)
{
    struct Row {
        std::vector<int> releases;  // of the chunks 0, 1, 2 (chunk 3 keeps them off the cursor)
        std::vector<uint64_t> free; // free chunks after each release
        int start;                  // the chunk the merged one starts at
        size_t merged;              // its size
    } rows[] = {
        {{1, 0}, {1, 1}, 0, 256},       // the middle, then the first
        {{1, 2}, {1, 1}, 1, 256},       // the middle, then the one after it
        {{0, 2, 1}, {1, 2, 1}, 0, 384}, // both sides, then the middle joins them
        {{0, 1}, {1, 1}, 0, 256},
    };
    int i = 0;
    for (const Row& r : rows) {
        GuMemoryPool pool;
        void* chunk[4];
        for (void*& p : chunk)
            p = pool.Allocate(100); // 128 bytes each
        for (size_t k = 0; k < r.releases.size(); ++k) {
            pool.Deallocate(chunk[r.releases[k]]);
            EXPECT_EQ(pool.GetFreedUnusedCount(), r.free[k]) << "row " << i << " release " << k;
            EXPECT_TRUE(MemoryPoolIsConsistent(pool)) << "row " << i << " release " << k;
        }
        void* again = pool.Allocate(r.merged - 24);
        EXPECT_EQ(again, chunk[r.start]) << "row " << i;
        EXPECT_EQ(Recorded(again), r.merged - 24) << "row " << i;
        EXPECT_EQ(pool.GetFreedUnusedCount(), 0u) << "row " << i;
        EXPECT_EQ(pool.GetStatistics().fromFreeList, 1u) << "row " << i;
        ++i;
    }
}

// A request takes the smallest free chunk that fits, split when more than
// 64 bytes would be left over, else whole with the whole size recorded.
TEST(GuMemoryPool, BestFitSplitOrWhole)
{
    // One free chunk of 304 bytes, kept off the cursor by the chunk after it.
    struct Row {
        size_t request;
        bool served; // from the free chunk
        uint64_t recorded;
        uint64_t freeAfter;
    } rows[] = {
        {184, true, 184, 1},  // chunk 208: 96 bytes stay free
        {200, true, 200, 1},  // chunk 224: 80 stay
        {216, true, 280, 0},  // chunk 240: 64 would stay, so the whole chunk goes
        {248, true, 280, 0},  // chunk 272
        {280, true, 280, 0},  // exactly
        {281, false, 296, 1}, // chunk 320 does not fit
    };
    for (const Row& r : rows) {
        GuMemoryPool pool;
        void* hole = pool.Allocate(280);
        void* guard = pool.Allocate(1);
        pool.Deallocate(hole);
        ASSERT_EQ(pool.GetFreedUnusedCount(), 1u);
        void* p = pool.Allocate(r.request);
        EXPECT_EQ(p == hole, r.served) << "request " << r.request;
        EXPECT_EQ(Recorded(p), r.recorded) << "request " << r.request;
        EXPECT_EQ(pool.GetFreedUnusedCount(), r.freeAfter) << "request " << r.request;
        EXPECT_TRUE(MemoryPoolIsConsistent(pool)) << "request " << r.request;
        (void)guard;
    }

    // Among several free chunks, in all three lists, the smallest that fits.
    GuMemoryPool pool;
    const size_t holes[] = {1000, 100, 280, 184, 600}; // chunks 1024, 128, 304, 208, 624
    void* hole[5];
    for (int k = 0; k < 5; ++k) {
        hole[k] = pool.Allocate(holes[k]);
        pool.Allocate(1);
    }
    for (void* p : hole)
        pool.Deallocate(p);
    ASSERT_EQ(pool.GetFreedUnusedCount(), 5u);
    struct Pick {
        size_t request;
        int hole;
    } picks[] = {{200, 2}, {184, 3}, {90, 1}, {590, 4}, {700, 0}};
    for (const Pick& pick : picks) {
        EXPECT_EQ(pool.Allocate(pick.request), hole[pick.hole]) << "request " << pick.request;
        EXPECT_TRUE(MemoryPoolIsConsistent(pool)) << "request " << pick.request;
    }
    // What was split off 304 for 224 (80 bytes) and off 1024 for 736 (288)
    // is all that is left free.
    EXPECT_EQ(pool.GetFreedUnusedCount(), 2u);
}

// Free chunks of one size keep the order their list gives them: a chunk is
// filed from the tail (after its equals) when it is more than 0.4 times the
// tail's size, else from the head (before them), and before the head when
// the head is no smaller; a request takes the first of its size.
TEST(GuMemoryPool, EqualSizesKeepTheirListOrder)
{
    struct Row {
        const char* name;
        std::vector<size_t> released; // chunk sizes, in order of release
        size_t request;               // a chunk size
        size_t taken;                 // which of the released ones serves it
    } rows[] = {
        {"at the head: last in, first out", {128, 128}, 128, 1},
        {"from the tail: first in, first out", {64, 128, 128}, 128, 1},
        {"from the head, before its equals", {144, 160, 512, 160}, 160, 3},
        {"from the tail, after its equals", {144, 160, 320, 160}, 160, 1},
        {"large, from the head", {608, 704, 2000, 704}, 704, 3},
        {"large, from the tail", {608, 704, 1008, 704}, 704, 1},
        {"above 8192, from the head", {9008, 9504, 30000, 9504}, 9504, 3},
        {"above 8192, from the tail", {9008, 9504, 15008, 9504}, 9504, 1},
        {"above 8192 among smaller ones", {4096, 9504, 600, 9504, 20000}, 9504, 1},
    };
    for (const Row& r : rows) {
        GuMemoryPool pool(262144);
        std::vector<void*> chunks;
        for (size_t size : r.released) {
            chunks.push_back(pool.Allocate(size - 24));
            pool.Allocate(1); // no two of them side by side
        }
        for (void* p : chunks)
            pool.Deallocate(p);
        ASSERT_EQ(pool.GetFreedUnusedCount(), r.released.size()) << r.name;
        EXPECT_EQ(pool.Allocate(r.request - 24), chunks[r.taken]) << r.name;
        EXPECT_TRUE(MemoryPoolIsConsistent(pool)) << r.name;
    }
}

// A request larger than the block size gets a block of its own that never
// becomes current; releasing it gives the block back.
TEST(GuMemoryPool, OversizedBlocks)
{
    GuMemoryPool pool(4096);
    void* small = pool.Allocate(10);
    void* big = pool.Allocate(5000);
    ASSERT_TRUE(small && big);
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    Fill(big, 5000, 7);
    // The next small request still carves from the current block.
    void* next = pool.Allocate(10);
    EXPECT_EQ(Address(next), Address(small) + 64);
    EXPECT_EQ(FirstBad(big, 5000, 7), 5000u);
    // Found although it was made after the current block, and given back.
    pool.Deallocate(big);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    EXPECT_EQ(pool.GetStatistics().releases, 1u);

    // A block made after the oversized one holds later chunks; the
    // oversized block between them is found as well.
    void* big2 = pool.Allocate(8000);
    std::vector<void*> fill;
    for (int k = 0; k < 80; ++k)
        fill.push_back(pool.Allocate(100)); // more than the first block holds
    EXPECT_EQ(pool.GetBlockCount(), 4u);
    pool.Deallocate(big2);
    EXPECT_EQ(pool.GetBlockCount(), 3u);
    EXPECT_TRUE(MemoryPoolIsConsistent(pool));

    // An oversized block as the pool's first.
    GuMemoryPool fresh(4096);
    void* first = fresh.Allocate(4096);
    EXPECT_EQ(fresh.GetBlockCount(), 1u);
    fresh.Deallocate(first);
    EXPECT_EQ(fresh.GetBlockCount(), 0u);
    EXPECT_NE(fresh.Allocate(1), nullptr);
    EXPECT_EQ(fresh.GetBlockCount(), 1u);
}

// A block whose chunks are all released goes back to the heap; the current
// block stays, empty.
TEST(GuMemoryPool, BlocksGivenBackWhenFree)
{
    GuMemoryPool pool(1024);
    std::vector<void*> chunks;
    while (pool.GetBlockCount() < 4)
        chunks.push_back(pool.Allocate(150));
    // Every other chunk first, then the rest: the blocks come back as their
    // last chunk goes.
    for (size_t k = 0; k < chunks.size(); k += 2)
        pool.Deallocate(chunks[k]);
    EXPECT_EQ(pool.GetBlockCount(), 4u);
    EXPECT_TRUE(MemoryPoolIsConsistent(pool));
    for (size_t k = 1; k < chunks.size(); k += 2)
        pool.Deallocate(chunks[k]);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    EXPECT_EQ(pool.GetFreedUnusedCount(), 0u);
    EXPECT_TRUE(MemoryPoolIsConsistent(pool));
}

// Reallocate keeps the chunk where it can: shrinking (a tail of 65 bytes
// or more is given back), growing at the cursor or into a free neighbour;
// else the bytes move and the old chunk is released.
TEST(GuMemoryPool, Reallocate)
{
    struct Row {
        const char* name;
        size_t first;  // the chunk reallocated
        bool freeNext; // the chunk after it released first
        bool guard;    // a chunk after those, off the cursor
        size_t to;
        bool samePlace;
        uint64_t recorded;
        uint64_t freeAfter;
    } rows[] = {
        {"zero keeps 40", 1, false, true, 0, true, 40, 0},
        {"zero, 104 is too close to shrink", 100, false, true, 0, true, 104, 0},
        {"zero shrinks 120", 105, false, true, 0, true, 40, 1},
        {"small shrink ignored", 200, false, true, 150, true, 200, 0},
        {"shrink gives the tail back", 200, false, true, 40, true, 40, 1},
        {"shrink merges the tail with a free neighbour", 200, true, true, 40, true, 40, 1},
        {"equal size", 100, false, true, 97, true, 104, 0},
        {"grows at the cursor", 100, false, false, 1000, true, 1000, 0},
        {"grows into a free neighbour, split", 100, true, true, 120, true, 120, 1},
        {"grows into a free neighbour, whole", 100, true, true, 200, true, 232, 0},
        {"moves", 100, false, true, 500, false, 504, 1},
        {"moves, the neighbour too small", 100, true, true, 300, false, 312, 1},
    };
    for (const Row& r : rows) {
        GuMemoryPool pool;
        void* p = pool.Allocate(r.first);
        void* next = pool.Allocate(100); // 128 bytes
        if (r.guard)
            pool.Allocate(1);
        if (r.freeNext)
            pool.Deallocate(next);
        else if (!r.guard)
            pool.Deallocate(next); // p is the newest chunk again
        const size_t keep = r.first < r.to ? r.first : r.to;
        Fill(p, r.first, 3);
        void* q = pool.Reallocate(p, r.to);
        ASSERT_NE(q, nullptr) << r.name;
        EXPECT_EQ(q == p, r.samePlace) << r.name;
        EXPECT_EQ(Recorded(q), r.recorded) << r.name;
        EXPECT_EQ(FirstBad(q, keep, 3), keep) << r.name;
        EXPECT_EQ(TagOf(q), r.samePlace ? GuMemoryPool::kTagReallocated : GuMemoryPool::kTagMoved) << r.name;
        EXPECT_EQ(pool.GetFreedUnusedCount(), r.freeAfter) << r.name;
        EXPECT_TRUE(MemoryPoolIsConsistent(pool)) << r.name;
    }

    // Growth at the cursor that would leave less than 64 bytes takes the
    // whole room.
    GuMemoryPool small(1024);
    void* newest = small.Allocate(100);
    EXPECT_EQ(small.Reallocate(newest, 952), newest); // chunk 976 of 1024: 48 would be left
    EXPECT_EQ(Recorded(newest), 1000u);
    EXPECT_EQ(small.Reallocate(newest, 1000), newest);
    small.Allocate(1);
    EXPECT_EQ(small.GetBlockCount(), 2u);

    GuMemoryPool pool;
    void* p = pool.Reallocate(nullptr, 10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Recorded(p), 40u);
    EXPECT_EQ(pool.Reallocate(nullptr, 0), nullptr);
    int onTheStack = 0;
    EXPECT_EQ(pool.Reallocate(&onTheStack, 10), nullptr);
    EXPECT_EQ(pool.GetStatistics().reallocations, 1u);
}

// Pointers the pool does not hand out are ignored by Deallocate and
// answered with null by Reallocate: a foreign one, one inside a chunk, one
// beyond the cursor.
TEST(GuMemoryPool, PointersNotHandedOut)
{
    GuMemoryPool pool;
    pool.Allocate(100);
    void* b = pool.Allocate(100);
    void* c = pool.Allocate(100);
    int onTheStack = 0;
    void* foreign[] = {nullptr, &onTheStack, static_cast<char*>(b) + 16, static_cast<char*>(b) + 8,
                       static_cast<char*>(c) + 128 + 64};
    for (void* p : foreign) {
        pool.Deallocate(p);
        EXPECT_EQ(pool.Reallocate(p, 10) == nullptr, p != nullptr) << p;
    }
    EXPECT_EQ(pool.GetStatistics().releases, 0u);
    EXPECT_TRUE(MemoryPoolIsConsistent(pool));
}

// A chunk released twice is released once (a second release used to file
// it twice and tie its list into a loop), wherever the first release left
// it; its bytes are then handed out once.
TEST(GuMemoryPool, SecondReleaseIgnored)
{
    enum Where { Filed, IntoPrevious, IntoNext, AtCursor, OwnBlock };
    struct Row {
        const char* name;
        Where where;
    } rows[] = {{"filed on a list", Filed},
                {"absorbed by the free chunk before it", IntoPrevious},
                {"absorbed by the free chunk after it", IntoNext},
                {"given back at the cursor", AtCursor},
                {"its own block given back", OwnBlock}};
    for (const Row& r : rows) {
        GuMemoryPool pool(4096);
        void* a = pool.Allocate(100);
        void* b = pool.Allocate(100);
        void* c = pool.Allocate(100);
        void* big = pool.Allocate(5000);
        void* twice = b;
        if (r.where == IntoPrevious)
            pool.Deallocate(a);
        if (r.where == IntoNext)
            pool.Deallocate(c);
        if (r.where == AtCursor)
            twice = c;
        if (r.where == OwnBlock)
            twice = big;
        pool.Deallocate(twice);
        const GuMemoryPool::Statistics once = pool.GetStatistics();
        const uint64_t blocks = pool.GetBlockCount();
        const uint64_t free = pool.GetFreedUnusedCount();
        pool.Deallocate(twice);
        EXPECT_EQ(pool.Reallocate(twice, 300), nullptr) << r.name;
        EXPECT_EQ(pool.GetStatistics().releases, once.releases) << r.name;
        EXPECT_EQ(pool.GetBlockCount(), blocks) << r.name;
        EXPECT_EQ(pool.GetFreedUnusedCount(), free) << r.name;
        EXPECT_TRUE(MemoryPoolIsConsistent(pool)) << r.name;
        std::set<void*> handed;
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(handed.insert(pool.Allocate(100)).second) << r.name << " allocation " << k;
    }
}

// Sizes that would wrap round the chunk arithmetic get null and leave the
// pool alone.
TEST(GuMemoryPool, SizesThatWrap)
{
    GuMemoryPool pool;
    const size_t huge[] = {SIZE_MAX, SIZE_MAX - 23, SIZE_MAX - 8, SIZE_MAX / 2 + 1};
    for (size_t n : huge) {
        EXPECT_EQ(pool.Allocate(n), nullptr) << n;
        EXPECT_EQ(pool.GetBlockCount(), 0u) << n;
    }
    void* p = pool.Allocate(10);
    Fill(p, 10, 9);
    for (size_t n : huge) {
        EXPECT_EQ(pool.Reallocate(p, n), nullptr) << n;
        EXPECT_EQ(TagOf(p), GuMemoryPool::kTagAllocated) << n;
    }
    EXPECT_EQ(FirstBad(p, 10, 9), 10u);
    pool.Deallocate(p);
    EXPECT_EQ(pool.GetStatistics().releases, 1u);
}

TEST(GuMemoryPool, ZeroFillAndClear)
{
    GuMemoryPool pool(4096);
    unsigned char* p = static_cast<unsigned char*>(pool.Allocate(200));
    std::memset(p, 0xAB, 200);
    pool.Deallocate(p);
    unsigned char* q = static_cast<unsigned char*>(pool.Allocate(200, true));
    ASSERT_EQ(q, p);
    for (int k = 0; k < 200; ++k)
        ASSERT_EQ(q[k], 0) << "byte " << k;

    pool.Allocate(5000);
    for (int k = 0; k < 40; ++k)
        pool.Allocate(200);
    const uint64_t blocks = pool.GetBlockCount();
    EXPECT_GE(blocks, 3u);
    EXPECT_EQ(pool.Clear(), int(blocks));
    EXPECT_EQ(pool.GetBlockCount(), 0u);
    EXPECT_EQ(pool.GetFreedUnusedCount(), 0u);
    EXPECT_EQ(pool.Clear(), 0);
    EXPECT_TRUE(MemoryPoolIsConsistent(pool));
    // It serves requests again.
    EXPECT_NE(pool.Allocate(10), nullptr);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
}

// 100000 mixed allocations, reallocations and releases against a record of
// the live chunks and their bytes, the pool's structure checked as it goes,
// with blocks of several sizes (the smallest make oversized blocks common).
TEST(GuMemoryPool, RandomisedAgainstLiveRecord)
{
    struct Row {
        uint64_t blockSize;
        size_t largest;
        unsigned seed;
    } rows[] = {{65536, 20000, 1}, {4096, 10000, 2}, {262144, 100000, 3}};
    for (const Row& r : rows) {
        GuMemoryPool pool(r.blockSize);
        EXPECT_TRUE(MixedRun(pool, r.seed, 100000, r.largest, true)) << "block size " << r.blockSize;
        // Everything released: at most the current block is left, empty.
        EXPECT_LE(pool.GetBlockCount(), 1u) << "block size " << r.blockSize;
        EXPECT_EQ(pool.GetFreedUnusedCount(), 0u) << "block size " << r.blockSize;
    }
}

// Four threads, each with its own pool from GuTemplateClassAllocator; each
// pool ends with its thread.
TEST(GuMemoryPoolThreads, OwnPoolPerThread)
{
    duvuro::detail::SetMemoryPoolSwitchForTesting(1);
    GuMemoryPool* mine = GuTemplateClassAllocator();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GuTemplateClassAllocator(), mine);
    const int before = duvuro::detail::LiveThreadMemoryPools();

    GuMemoryPool* seen[4] = {};
    std::string fault[4];
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &seen, &fault] {
            GuMemoryPool* pool = GuTemplateClassAllocator();
            seen[t] = pool;
            if (!pool || GuTemplateClassAllocator() != pool || pool->GetBlockSize() != 262144) {
                fault[t] = "no pool of its own";
                return;
            }
            const ::testing::AssertionResult run = MixedRun(*pool, 100 + unsigned(t), 20000, 300000, true);
            if (!run)
                fault[t] = run.message();
        });
    for (std::thread& th : threads)
        th.join();
    std::set<GuMemoryPool*> distinct{mine};
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(fault[t], "") << "thread " << t;
        distinct.insert(seen[t]);
    }
    EXPECT_EQ(distinct.size(), 5u);
    // The four threads' pools were destroyed as the threads ended.
    EXPECT_EQ(duvuro::detail::LiveThreadMemoryPools(), before);
    EXPECT_EQ(GuTemplateClassAllocator(), mine);
    duvuro::detail::SetMemoryPoolSwitchForTesting(-1);
}

// A pool installed by the caller is the caller's, and so is the library's
// own pool once it has been handed out: neither ends with the thread.
TEST(GuMemoryPoolThreads, InstalledPoolsStayTheCallers)
{
    duvuro::detail::SetMemoryPoolSwitchForTesting(1);
    const int before = duvuro::detail::LiveThreadMemoryPools();
    GuMemoryPool* mineThere = new GuMemoryPool(4096);
    GuMemoryPool* handedOut = nullptr;
    GuMemoryPool* installedSeen = nullptr;
    GuMemoryPool* nullGives = nullptr;
    GuMemoryPool* own = nullptr;
    bool remade = false;
    std::thread([&] {
        own = GuTemplateClassAllocator();
        handedOut = GuThreadMemPoolSetAllocator(mineThere);
        installedSeen = GuTemplateClassAllocator();
        nullGives = GuThreadMemPoolSetAllocator(nullptr);
        // With no pool installed the next call makes a new one.
        GuMemoryPool* fresh = GuTemplateClassAllocator();
        remade = fresh && fresh != own && fresh != mineThere;
        if (own)
            own->Allocate(100);
    }).join();
    EXPECT_NE(handedOut, nullptr);
    EXPECT_EQ(handedOut, own);
    EXPECT_EQ(installedSeen, mineThere);
    EXPECT_EQ(nullGives, mineThere);
    EXPECT_TRUE(remade);
    // The fresh pool ended with the thread; the two handed out are alive.
    EXPECT_EQ(duvuro::detail::LiveThreadMemoryPools(), before);
    EXPECT_NE(mineThere->Allocate(10), nullptr);
    ASSERT_NE(handedOut, nullptr);
    EXPECT_EQ(handedOut->GetBlockCount(), 1u);
    delete handedOut;
    delete mineThere;

    // A thread that has no pool gives none.
    GuMemoryPool* emptyGives = reinterpret_cast<GuMemoryPool*>(1);
    std::thread([&] { emptyGives = GuThreadMemPoolSetAllocator(nullptr); }).join();
    EXPECT_EQ(emptyGives, nullptr);
    duvuro::detail::SetMemoryPoolSwitchForTesting(-1);
}

TEST(GuMemoryPoolThreads, SwitchOff)
{
    duvuro::detail::SetMemoryPoolSwitchForTesting(0);
    EXPECT_EQ(GuTemplateClassAllocator(), nullptr);
    GuMemoryPool* there = reinterpret_cast<GuMemoryPool*>(1);
    std::thread([&] { there = GuTemplateClassAllocator(); }).join();
    EXPECT_EQ(there, nullptr);
    duvuro::detail::SetMemoryPoolSwitchForTesting(-1);
}

// One thread-safe pool shared by four threads.
TEST(GuMemoryPoolShared, FourThreadsOneLockedPool)
{
    GuMemoryPool pool(65536, true);
    std::string fault[4];
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &pool, &fault] {
            // The structure is read without the lock: checked once at the end.
            const ::testing::AssertionResult run = MixedRun(pool, 200 + unsigned(t), 10000, 100000, false);
            if (!run)
                fault[t] = run.message();
        });
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(fault[t], "") << "thread " << t;
    EXPECT_TRUE(MemoryPoolIsConsistent(pool));
    EXPECT_LE(pool.GetBlockCount(), 1u);
    EXPECT_EQ(pool.GetFreedUnusedCount(), 0u);
}
