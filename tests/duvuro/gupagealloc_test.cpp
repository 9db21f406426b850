// The page allocator: carving, release, the spare page, growth, the ring
// mode, Clear, the registry and the string page allocators.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "duvuro/gupagealloc.h"
#include "duvuro/gustring.h"

namespace {

typedef GuPageAllocator::GuMemBlockStr Page;

// The position of the page holding p in the chain, oldest first; -1 for
// none.
int PageIndex(const GuPageAllocator& a, const void* p)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    int i = 0;
    for (const Page* page = a.GetFirstBlock(); page; page = page->newer, ++i)
        if (b >= page->data && b < page->data + page->size)
            return i;
    return -1;
}

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Four threads carve, fill, check and release concurrently; false when a
// thread found its bytes overwritten by another's.
bool CarvingsStayApart(GuPageAllocator& a)
{
    std::vector<std::thread> threads;
    bool intact[4] = {true, true, true, true};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&a, &intact, t] {
            std::vector<unsigned char*> held;
            for (int k = 0; k < 4000; ++k) {
                const size_t n = 1 + size_t(k % 50);
                unsigned char* p = static_cast<unsigned char*>(a.Allocate(n));
                if (!p)
                    continue;
                std::memset(p, t + 1, n);
                held.push_back(p);
                if (k % 3 == 0) {
                    a.Deallocate(held.front());
                    held.erase(held.begin());
                }
            }
            for (unsigned char* p : held)
                if (p[0] != t + 1)
                    intact[t] = false;
            for (unsigned char* p : held)
                a.Deallocate(p);
        });
    for (std::thread& th : threads)
        th.join();
    return intact[0] && intact[1] && intact[2] && intact[3];
}

} // namespace

// Requests take their size plus a 4-byte prefix, rounded up to 8 bytes; a
// request that does not fit the rest of the current page starts a new one,
// and one larger than a page gets a page of its own that never becomes
// current.
TEST(GuPageAllocator, PageFilling)
{
    struct Row {
        std::vector<size_t> sizes;
        std::vector<int> pages; // chain position of each carving's page
        uint64_t pageCount;
    } rows[] = {
        {{20, 20, 20}, {0, 0, 1}, 2}, {{60, 1}, {0, 1}, 2}, // 60 + 4 fills a 64-byte page exactly
        {{8, 61, 8}, {0, 1, 0}, 2},                         // 61 + 4 gets its own page; the current page stays
        {{61, 61}, {0, 1}, 2},        {{64, 1}, {0, 1}, 2}, // the first page made is the oversized one
        {{56, 4, 1}, {0, 1, 1}, 2},   {{1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 1}, 2},
    };
    int i = 0;
    for (const Row& r : rows) {
        GuPageAllocator a(64);
        std::vector<void*> ps;
        for (size_t n : r.sizes) {
            void* p = a.Allocate(n);
            ASSERT_NE(p, nullptr) << "row " << i;
            EXPECT_EQ(Address(p) % 8, 0u) << "row " << i;
            ps.push_back(p);
        }
        for (size_t k = 0; k < ps.size(); ++k)
            EXPECT_EQ(PageIndex(a, ps[k]), r.pages[k]) << "row " << i << " carving " << k;
        EXPECT_EQ(a.GetBlockCount(), r.pageCount) << "row " << i;
        // Carvings of one page follow each other without overlapping.
        for (size_t k = 1; k < ps.size(); ++k) {
            if (r.pages[k] == r.pages[k - 1]) {
                EXPECT_GE(Address(ps[k]) - Address(ps[k - 1]), r.sizes[k - 1] + 4) << "row " << i;
            }
        }
        ++i;
    }
}

TEST(GuPageAllocator, ZeroSizeAndZeroFill)
{
    GuPageAllocator a(64);
    EXPECT_EQ(a.Allocate(0), nullptr);
    EXPECT_EQ(a.GetBlockCount(), 0u);
    EXPECT_EQ(a.GetStatistics().allocations, 0u);

    unsigned char* p = static_cast<unsigned char*>(a.Allocate(40));
    std::memset(p, 0xAB, 40);
    a.Deallocate(p);
    unsigned char* q = static_cast<unsigned char*>(a.Allocate(40, true));
    ASSERT_EQ(q, p); // the same bytes, handed out again
    for (int k = 0; k < 40; ++k)
        ASSERT_EQ(q[k], 0) << "byte " << k;
    EXPECT_EQ(a.GetStatistics().allocations, 2u);
}

// Releasing the carving that ends at the cursor moves the cursor back over
// that one carving; any other release only counts down its page.
TEST(GuPageAllocator, LastCarvingReuse)
{
    struct Row {
        std::vector<int> releases; // indexes of the three 20-byte carvings, in order
        int nextIs;                // which carving's address the next request gets; -1 a fresh one
    } rows[] = {
        {{2}, 2},
        {{1}, -1},
        {{2, 1}, 1},
        {{2, 1, 0}, 0},
        // The page empties, but only the last carving is rolled back.
        {{0, 1, 2}, 2},
        {{}, -1},
    };
    int i = 0;
    for (const Row& r : rows) {
        GuPageAllocator a(256);
        void* c[3];
        for (void*& p : c)
            p = a.Allocate(20);
        for (int k : r.releases)
            a.Deallocate(c[k]);
        void* next = a.Allocate(20);
        if (r.nextIs >= 0)
            EXPECT_EQ(next, c[r.nextIs]) << "row " << i;
        else
            EXPECT_EQ(Address(next), Address(c[2]) + 24) << "row " << i;
        ++i;
    }

    // A current page whose carvings are all released otherwise starts over:
    // here the moved carving's space is never rolled back, so the last
    // release is not at the cursor.
    GuPageAllocator a(256);
    void* p = a.Allocate(20);
    void* q = a.Allocate(20);
    a.Deallocate(a.Allocate(20));
    EXPECT_EQ(a.GetStatistics().rollBacks, 1u);
    void* big = a.Reallocate(q, 300); // a page of its own
    ASSERT_NE(big, nullptr);
    a.Deallocate(p);
    EXPECT_EQ(a.Allocate(20), p);
    EXPECT_EQ(a.GetBlockCount(), 2u);

    // Pointers the allocator does not hold are ignored.
    const uint64_t releases = a.GetStatistics().releases;
    int outside = 0;
    a.Deallocate(&outside);
    a.Deallocate(nullptr);
    EXPECT_EQ(a.GetStatistics().releases, releases);
}

// A non-current page whose carvings are all released becomes the spare
// page, which serves the next page change; a second such page goes back to
// the heap.
TEST(GuPageAllocator, SparePage)
{
    GuPageAllocator a(64);
    void* p1 = a.Allocate(28); // 32 bytes each: two fill a page
    void* p2 = a.Allocate(28);
    void* p3 = a.Allocate(28); // second page
    ASSERT_EQ(PageIndex(a, p3), 1);
    a.Deallocate(p1);
    EXPECT_EQ(a.GetBlockCount(), 2u);
    a.Deallocate(p2);
    EXPECT_EQ(a.GetBlockCount(), 1u);
    EXPECT_FALSE(a.IsManaged(p1));

    a.Allocate(28); // fills the second page
    void* p5 = a.Allocate(28);
    EXPECT_EQ(p5, p1) << "the spare page was not reused";
    EXPECT_EQ(a.GetBlockCount(), 2u);
    EXPECT_EQ(PageIndex(a, p5), 1);

    // Empty the old current page (now not current) while no spare exists,
    // then a third page: the spare slot takes the first, the heap the
    // second (a leak here would show under the sanitizer).
    GuPageAllocator b(64);
    void* x = b.Allocate(60);
    void* y = b.Allocate(60);
    void* z = b.Allocate(60);
    b.Deallocate(x);
    b.Deallocate(y);
    EXPECT_EQ(b.GetBlockCount(), 1u);
    EXPECT_EQ(PageIndex(b, z), 0);

    // A current page emptied with its cursor short of the start is not left
    // behind in the chain at the next page change: it serves the change.
    GuPageAllocator e(64);
    void* e1 = e.Allocate(20);
    void* e2 = e.Allocate(20);
    e.Deallocate(e1);
    e.Deallocate(e2); // rolled back; the page is empty, its cursor after e1
    void* e3 = e.Allocate(40);
    EXPECT_EQ(e3, e1);
    EXPECT_EQ(e.GetBlockCount(), 1u);

    // Clear keeps the spare page for the next page need.
    GuPageAllocator c(64);
    void* s1 = c.Allocate(60);
    void* s2 = c.Allocate(60);
    c.Deallocate(s1);
    ASSERT_EQ(c.GetBlockCount(), 1u);
    EXPECT_EQ(c.Clear(), 1);
    EXPECT_EQ(c.Allocate(8), s1);
    (void)s2;
}

TEST(GuPageAllocator, Reallocate)
{
    GuPageAllocator a(64);
    // The last carving grows in place while its page has room.
    char* p = static_cast<char*>(a.Allocate(8));
    std::memcpy(p, "abcdefg", 8);
    EXPECT_EQ(a.Reallocate(p, 20), p);
    EXPECT_EQ(a.Reallocate(p, 4), p); // smaller: the same carving, the size kept
    EXPECT_EQ(a.Reallocate(p, 20), p);
    EXPECT_EQ(a.Reallocate(p, 24), p);
    EXPECT_EQ(a.GetStatistics().inPlaceGrowths, 2u);
    EXPECT_EQ(a.GetStatistics().growths, 4u);
    EXPECT_EQ(Address(a.Allocate(4)), Address(p) + 32);

    // A carving that is not the last moves; its bytes go with it.
    char* q = static_cast<char*>(a.Reallocate(p, 28));
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, p);
    EXPECT_STREQ(q, "abcdefg");
    EXPECT_EQ(PageIndex(a, q), 1);

    // Growing past the page size moves to a page of its own.
    GuPageAllocator b(64);
    char* r = static_cast<char*>(b.Allocate(40));
    std::memcpy(r, "xyz", 4);
    EXPECT_EQ(b.Reallocate(r, 60), r); // exactly the page's room
    char* big = static_cast<char*>(b.Reallocate(r, 61));
    ASSERT_NE(big, nullptr);
    EXPECT_STREQ(big, "xyz");
    EXPECT_EQ(b.GetBlockCount(), 2u);

    // Size 0 releases; a null pointer allocates; a foreign one gives null.
    GuPageAllocator c(64);
    void* s = c.Allocate(8);
    EXPECT_EQ(c.Reallocate(s, 0), nullptr);
    EXPECT_EQ(c.Allocate(8), s);
    EXPECT_EQ(c.Reallocate(nullptr, 0), nullptr);
    void* t = c.Reallocate(nullptr, 8);
    EXPECT_TRUE(c.IsManaged(t));
    int outside = 0;
    EXPECT_EQ(c.Reallocate(&outside, 8), nullptr);
    GuPageAllocator empty(64);
    EXPECT_EQ(empty.Reallocate(&outside, 8), nullptr);

    // A page left empty by a move is retired when it is not current.
    GuPageAllocator d(64);
    void* only = d.Allocate(60); // fills the first page
    d.Allocate(8);               // second page, current
    void* moved = d.Reallocate(only, 100);
    ASSERT_NE(moved, nullptr);
    EXPECT_FALSE(d.IsManaged(only));
    EXPECT_EQ(d.GetBlockCount(), 2u);
}

// In ring mode a full page starts over from its beginning.
TEST(GuPageAllocator, RingWrap)
{
    GuPageAllocator a(64, false, true);
    void* first = a.Allocate(20);
    a.Allocate(20);
    EXPECT_EQ(a.Allocate(20), first);
    EXPECT_EQ(a.GetBlockCount(), 1u);

    // A move within the ring may land on the bytes it moves from.
    GuPageAllocator b(64, false, true);
    b.Allocate(16);
    char* p = static_cast<char*>(b.Allocate(36)); // ends the page
    std::memcpy(p, "0123456789abcdefghijklmnopqrstuvwxyz", 36);
    char* q = static_cast<char*>(b.Reallocate(p, 56));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(std::memcmp(q, "0123456789abcdefghijklmnopqrstuvwxyz", 36), 0);
    EXPECT_EQ(b.GetBlockCount(), 1u);
}

// In ring mode a request larger than a page gets a page of its own that
// lasts as long as an ordinary result: it is freed at the first request
// after a page of later requests has been served, so a run of large results
// holds at most the two latest. The ring restarts on its own page, never
// inside a large result. Without the ring every such page stays until it is
// released.
TEST(GuPageAllocator, RingOversizedPages)
{
    GuPageAllocator ring(64, false, true);
    void* first = ring.Allocate(20);
    ring.Allocate(20); // 16 bytes of the page left
    std::vector<unsigned char*> bigs;
    std::vector<size_t> sizes;
    for (size_t k = 0; k < 8; ++k) {
        const size_t n = 100 + 8 * k;
        unsigned char* p = static_cast<unsigned char*>(ring.Allocate(n));
        ASSERT_NE(p, nullptr) << "request " << k;
        std::memset(p, int('a' + k), n);
        // The previous large result is still there; the one before it went
        // with this request (its page freed: the heap may hand the same
        // address out again, so the chain is what tells).
        if (k >= 1) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(bigs[k - 1]), sizes[k - 1]),
                      std::string(sizes[k - 1], char('a' + k - 1)))
                << "request " << k;
            EXPECT_NE(PageIndex(ring, bigs[k - 1]), PageIndex(ring, p)) << "request " << k;
        }
        EXPECT_EQ(ring.GetBlockCount(), k == 0 ? 2u : 3u) << "request " << k;
        bigs.push_back(p);
        sizes.push_back(n);
    }
    unsigned char* big = bigs.back();
    const size_t bigSize = sizes.back();
    void* again = ring.Allocate(20);
    EXPECT_EQ(again, first);
    std::memset(again, 's', 20);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(big), bigSize), std::string(bigSize, 'h'));
    EXPECT_FALSE(ring.IsManaged(bigs[6])); // a page of later requests: 156 bytes
    EXPECT_EQ(ring.GetBlockCount(), 2u);

    // Moved into a new large page, a result keeps its bytes, and the page
    // it left goes.
    unsigned char* moved = static_cast<unsigned char*>(ring.Reallocate(big, 300));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(moved), bigSize), std::string(bigSize, 'h'));
    EXPECT_EQ(ring.GetBlockCount(), 2u);
    EXPECT_FALSE(ring.IsManaged(big));

    // Small requests count too: a large result outlives 56 bytes of them
    // and goes at the first request after a page's worth.
    GuPageAllocator counted(64, false, true);
    unsigned char* large = static_cast<unsigned char*>(counted.Allocate(100));
    ASSERT_NE(large, nullptr);
    std::memset(large, 'L', 100);
    // A first request larger than a page: the next small one gets a ring
    // page of its own.
    void* small = counted.Allocate(8);
    ASSERT_NE(small, nullptr);
    std::memset(small, 's', 8);
    EXPECT_NE(PageIndex(counted, small), PageIndex(counted, large));
    for (int k = 0; k < 5; ++k)
        counted.Allocate(4); // 8 bytes each: with the small one 56 bytes served after the large result
    EXPECT_EQ(std::string(reinterpret_cast<char*>(large), 100), std::string(100, 'L'));
    counted.Allocate(4);
    EXPECT_TRUE(counted.IsManaged(large)); // 64 bytes served, the line is reached
    counted.Allocate(4);
    EXPECT_FALSE(counted.IsManaged(large));
    EXPECT_EQ(counted.GetBlockCount(), 1u);

    GuPageAllocator plain(64);
    for (int k = 0; k < 8; ++k)
        ASSERT_NE(plain.Allocate(100), nullptr);
    EXPECT_EQ(plain.GetBlockCount(), 8u);
}

TEST(GuPageAllocator, Clear)
{
    GuPageAllocator a(64, true);
    void* p = a.Allocate(60);
    a.Allocate(60);
    a.Allocate(100);
    ASSERT_EQ(a.GetBlockCount(), 3u);
    EXPECT_TRUE(a.IsManaged(p));
    EXPECT_EQ(a.Clear(), 3);
    EXPECT_EQ(a.GetBlockCount(), 0u);
    EXPECT_FALSE(a.IsManaged(p));
    EXPECT_EQ(a.GetFirstBlock(), nullptr);
    EXPECT_EQ(a.Clear(), 0);
    EXPECT_TRUE(duvuro::detail::PageAllocatorHasLock(a));
    // Without its lock the allocator still serves.
    EXPECT_EQ(a.Clear(true), 0);
    EXPECT_FALSE(duvuro::detail::PageAllocatorHasLock(a));
    EXPECT_NE(a.Allocate(8), nullptr);
    EXPECT_EQ(a.GetBlockCount(), 1u);
    EXPECT_EQ(a.GetBlockSize(), 64u);
}

// A thread-safe allocator keeps the carvings of concurrent users apart.
TEST(GuPageAllocator, ThreadSafeCarvingsStayApart)
{
    GuPageAllocator a(4096, true);
    EXPECT_TRUE(CarvingsStayApart(a));
    EXPECT_LE(a.GetBlockCount(), 1u);
}

// The library's shut-down frees the pages of the registered allocators and
// empties the registry; the allocators keep the locks they were built with
// (other threads may still be in them) and serve requests afterwards, from
// several threads at once.
TEST(GuPageAllocatorRegistry, RegisterAndClear)
{
    GuPageAllocatorList* registry = GuGetPageAllocatorRegistry();
    ASSERT_NE(registry, nullptr);
    GuPageAllocator* conv = GuGetStringConvAllocator();
    GuGetStringConvAllocator();
    GuPageAllocator* str = GuGetStringAllocator();
    int convEntries = 0, strEntries = 0;
    for (auto* node = registry->GetHead(); node; node = node->next) {
        convEntries += node->data == conv;
        strEntries += node->data == str;
    }
    EXPECT_EQ(convEntries, 1);
    EXPECT_EQ(strEntries, 1);

    GuPageAllocator mine(64, true);
    GuPageAllocator other(64);
    const uint64_t before = registry->GetCount();
    GuRegisterPageAllocator(nullptr);
    GuRegisterPageAllocator(&mine);
    GuRegisterPageAllocator(&other);
    ASSERT_EQ(registry->GetCount(), before + 2);
    EXPECT_EQ(registry->GetTail()->data, &other);
    EXPECT_EQ(registry->GetTail()->prev->data, &mine);

    mine.Allocate(60);
    mine.Allocate(60);
    other.Allocate(8);
    conv->Allocate(8);
    duvuro::detail::ClearRegisteredPageAllocators();
    EXPECT_EQ(registry->GetCount(), 0u);
    EXPECT_EQ(mine.GetBlockCount(), 0u);
    EXPECT_EQ(other.GetBlockCount(), 0u);
    EXPECT_EQ(conv->GetBlockCount(), 0u);
    EXPECT_TRUE(duvuro::detail::PageAllocatorHasLock(mine));
    EXPECT_TRUE(duvuro::detail::PageAllocatorHasLock(*conv));
    EXPECT_FALSE(duvuro::detail::PageAllocatorHasLock(other));
    EXPECT_FALSE(duvuro::detail::PageAllocatorHasLock(*str));
    EXPECT_NE(mine.Allocate(8), nullptr);
    EXPECT_NE(other.Allocate(8), nullptr);
    EXPECT_TRUE(CarvingsStayApart(mine));
    EXPECT_TRUE(CarvingsStayApart(*conv));
}

// Narrow copies larger than a ring page: two held at once both stay
// readable, and a run of them does not pile up in the ring, which holds at
// most the two latest.
TEST(GuPageAllocatorRegistry, LargeNarrowCopies)
{
    GuPageAllocator* conv = GuGetStringConvAllocator();
    const GuString a(u'a', 800000), b(u'b', 800000); // each copy takes more than 2 MiB
    const char* na = a.GetAnsiBuffer();
    const char* nb = b.GetAnsiBuffer();
    ASSERT_EQ(std::strlen(na), 800000u);
    EXPECT_EQ(std::string(na), std::string(800000, 'a'));
    EXPECT_EQ(std::string(nb), std::string(800000, 'b'));

    const GuString text(u'x', 700000);
    const std::string expected(700000, 'x');
    const char* previous = text.GetAnsiBuffer();
    for (int k = 0; k < 6; ++k) {
        const char* narrow = text.GetAnsiBuffer();
        ASSERT_EQ(std::string(narrow), expected) << "copy " << k;
        EXPECT_EQ(std::string(previous), expected) << "copy " << k;
        EXPECT_TRUE(conv->IsManaged(narrow)) << "copy " << k;
        EXPECT_LE(conv->GetBlockCount(), 3u) << "copy " << k;
        previous = narrow;
    }
}

// Each thread converts through a ring of its own: four threads converting
// large and small texts at once each find all of their results intact, the
// earlier ones of a round included, while the others convert. A thread that
// ends gives its ring back with no pages, and a later thread takes it.
TEST(GuPageAllocatorRegistry, ConversionRingPerThread)
{
    bool intact[4] = {true, true, true, true};
    GuPageAllocator* rings[4] = {};
    uint64_t mostPages[4] = {};
    // Every thread stays alive until all four hold their ring: a thread that
    // ended early would hand its ring to the next one.
    std::atomic<int> holding{0};
    // The conversion switches are process-wide and read once, through the
    // current application, which is made and read by one thread at a time:
    // they are settled here, before the threads convert.
    ASSERT_STREQ(GuString(u"x").GetAnsiBuffer(), "x");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            const GuString large(GWCHAR(u'A' + t), 800000), other(GWCHAR(u'a' + t), 700001);
            const GuString small(GWCHAR(u'0' + t), 100);
            const std::string largeText(800000, char('A' + t)), otherText(700001, char('a' + t));
            const std::string smallText(100, char('0' + t));
            rings[t] = GuGetStringConvAllocator();
            ++holding;
            for (int k = 0; k < 6; ++k) {
                const char* a = large.GetAnsiBuffer();
                const char* s = small.GetAnsiBuffer();
                const char* b = other.GetAnsiBuffer();
                if (largeText != a || smallText != s || otherText != b)
                    intact[t] = false;
                if (rings[t]->GetBlockCount() > mostPages[t])
                    mostPages[t] = rings[t]->GetBlockCount();
            }
            while (holding.load() < 4)
                std::this_thread::yield();
        });
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < 4; ++t) {
        EXPECT_TRUE(intact[t]) << "thread " << t;
        EXPECT_LE(mostPages[t], 3u) << "thread " << t;
        for (int u = 0; u < t; ++u)
            EXPECT_NE(rings[t], rings[u]) << "threads " << u << " and " << t;
    }

    GuPageAllocator* later = nullptr;
    uint64_t laterPages = 1;
    std::thread([&] {
        later = GuGetStringConvAllocator();
        laterPages = later->GetBlockCount();
    }).join();
    EXPECT_NE(std::find(std::begin(rings), std::end(rings), later), std::end(rings));
    EXPECT_EQ(laterPages, 0u);
}

// The two string page allocators: narrow copies come from the ring, and
// with the switch on string blocks come from the string page allocator.
TEST(GuPageAllocatorRegistry, StringAllocators)
{
    GuPageAllocator* conv = GuGetStringConvAllocator();
    EXPECT_EQ(conv->GetBlockSize(), 0x200000u);
    EXPECT_EQ(GuGetStringAllocator()->GetBlockSize(), 0x100000u);

    GuString text(u"abc");
    const char* narrow = text.GetAnsiBuffer();
    EXPECT_STREQ(narrow, "abc");
    EXPECT_TRUE(conv->IsManaged(narrow));
    EXPECT_FALSE(GuGetStringAllocator()->IsManaged(static_cast<const GWCHAR*>(text)));

    GuStringEnableAllocator(1);
    {
        GuString s(u"page");
        EXPECT_TRUE(GuGetStringAllocator()->IsManaged(static_cast<const GWCHAR*>(s)));
        for (int k = 0; k < 200; ++k)
            s += u'x';
        EXPECT_EQ(s.GetLength(), 204);
        EXPECT_TRUE(GuGetStringAllocator()->IsManaged(static_cast<const GWCHAR*>(s)));
        GuString* boxed = new GuString(s);
        EXPECT_TRUE(GuGetStringAllocator()->IsManaged(boxed));
        delete boxed;
    }
    GuStringEnableAllocator(0);
}
