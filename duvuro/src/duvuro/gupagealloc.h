// GuPageAllocator: a bump allocator over large fixed-size pages, the
// process-wide registry that library shut-down clears, and the two string
// page allocators.
#ifndef DUVURO_GUPAGEALLOC_H
#define DUVURO_GUPAGEALLOC_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "duvuro/gucrtallocator.h"
#include "duvuro/gulist.h"
#include "duvuro/guobject.h"
#include "duvuro/gutypes.h"

class GuCriticalSection;
class GuPageAllocator;

namespace duvuro {
namespace detail {
bool PageAllocatorHasLock(const GuPageAllocator& allocator);
} // namespace detail
} // namespace duvuro

// Carves requests out of pages of GuMemAlloc blocks and gives a page back
// once every carving of it has been released. Each carving is a 32-bit size
// prefix followed by the caller's bytes. Carvings are laid out so that every
// address handed out is 8-byte aligned: a request of n bytes takes n + 4
// bytes rounded up to a multiple of 8, so with a page size that is a
// multiple of 8 a request fits a page exactly when n + 4 does.
//
// Built thread-safe, the allocator serialises Allocate, Deallocate,
// Reallocate, Clear and GetBlockCount with its own GuCriticalSection;
// otherwise one thread at a time may use it. In recycle (ring) mode a full
// page is restarted from its beginning, so a carving stays intact only
// until about one page of later requests has been served. A request larger
// than a page gets a page of its own, which lasts as long: it is freed at
// the first request after at least one page of later requests has been
// served, so a ring whose users never release anything holds its page and
// at most two large results.
// Used in place, never copied.
class DUVURO_API GuPageAllocator : public GuDynObject {
public:
    // The header at the start of every page. The page's data follows it 4
    // bytes on, so that the address after each carving's prefix is 8-byte
    // aligned.
    struct GuMemBlockStr {
        uint32_t size;        // data bytes of the page
        GuMemBlockStr* older; // toward the oldest page of the chain
        GuMemBlockStr* newer; // toward the newest page
        unsigned char* data;  // the first data byte
        int32_t liveCount;    // carvings handed out from this page and not yet released
        uint64_t servedMark;  // ring mode: the bytes the ring had served once this page's carving was made
    };

    // What the allocator has done since it was made.
    struct Statistics {
        uint64_t allocations;     // requests of a non-zero size
        uint64_t growths;         // Reallocate of a held pointer to a non-zero size
        uint64_t releases;        // releases of a held pointer
        uint64_t fastAllocations; // served from the current page without a page change
        uint64_t rollBacks;       // releases that moved the cursor back
        uint64_t inPlaceGrowths;  // growths done where the carving lies
    };

    // No page is made until the first request.
    explicit GuPageAllocator(uint64_t pageSize = 65536, bool threadSafe = false, bool recycle = false);
    // Frees every page, unless the library has been shut down: the pages
    // are then left to process exit.
    ~GuPageAllocator() override;

    GuPageAllocator(const GuPageAllocator&) = delete;
    GuPageAllocator& operator=(const GuPageAllocator&) = delete;

    // n bytes (zero-filled when asked); null for 0, an exhausted heap, a
    // request that its 32-bit prefix cannot state, or a lock that cannot be
    // taken.
    void* Allocate(size_t n, bool zeroFill = false)
    {
        // The common case of an allocator without a lock, served inline: a
        // carving that fits the current page (a null page has no room).
        if (!m_pLock && !zeroFill && n - 1 < kFastLimit) {
            const size_t need = Footprint(n);
            if (need <= size_t(m_pCurrentEnd - m_pCursor)) {
                unsigned char* carving = m_pCursor;
                m_pCursor += need;
                const uint32_t size = uint32_t(n);
                std::memcpy(carving, &size, sizeof size);
                ++m_pCurrent->liveCount;
                ++m_stats.allocations;
                ++m_stats.fastAllocations;
                m_nServed += need;
                return carving + kPrefixBytes;
            }
        }
        return AllocateOutOfLine(n, zeroFill);
    }
    // Null and pointers in none of the pages are ignored.
    void Deallocate(void* p)
    {
        // Inline as well: a carving of the current page of an allocator
        // without a lock.
        unsigned char* b = static_cast<unsigned char*>(p);
        if (!m_pLock && m_pCurrent && b >= m_pCurrent->data && b < m_pCurrentEnd) {
            ++m_stats.releases;
            --m_pCurrent->liveCount;
            uint32_t size;
            std::memcpy(&size, b - kPrefixBytes, sizeof size);
            unsigned char* carving = b - kPrefixBytes;
            if (carving + Footprint(size) == m_pCursor) {
                m_pCursor = carving;
                ++m_stats.rollBacks;
            } else if (m_pCurrent->liveCount == 0) {
                m_pCurrentStart = m_pCursor = m_pCurrent->data;
            }
            return;
        }
        DeallocateOutOfLine(p);
    }
    // A null p allocates; a size of 0 releases p and gives null. A p in none
    // of the pages gives null and is left alone. Shrinking keeps p; the last
    // carving grows in place while its page has room; otherwise the bytes
    // move to a new carving. On failure null, and p stays valid.
    void* Reallocate(void* p, size_t n);
    // Frees every page of the chain (the spare page stays) and gives their
    // number; -1 when the lock cannot be taken. With destroyLock the
    // allocator goes on without its lock afterwards. Every carving is
    // invalid after it.
    int Clear(bool destroyLock = false);

    // Pages in the chain; 0 when the lock cannot be taken.
    uint64_t GetBlockCount();
    uint64_t GetBlockSize() const { return m_nPageSize; }
    // The oldest page, or null. Not locked.
    GuMemBlockStr* GetFirstBlock() const { return m_pOldest; }
    // Whether p lies in the data of one of the pages. Not locked.
    bool IsManaged(const void* p) const;

    // A copy of the counters (zeros when the lock cannot be taken).
    Statistics GetStatistics();

private:
    static constexpr size_t kPrefixBytes = sizeof(uint32_t);
    static constexpr size_t kAlignment = 8;
    // Requests below this size take the inline paths.
    static constexpr size_t kFastLimit = 0x10000000;
    // Bytes of a page that a carving of n bytes takes: the prefix and the
    // caller's bytes, rounded up so that the next carving stays aligned.
    static size_t Footprint(size_t n) { return (n + kPrefixBytes + kAlignment - 1) & ~(kAlignment - 1); }

    void* AllocateOutOfLine(size_t n, bool zeroFill);
    void DeallocateOutOfLine(void* p);
    GuMemBlockStr* GetBlockFromPtr(const void* p) const;
    // keep: a page that must outlive the request (the one a move copies
    // from).
    void* internalAllocate(size_t n, GuMemBlockStr* keep = nullptr);
    // A null page is looked up.
    void internalDeallocate(void* p, GuMemBlockStr* page);
    // A page of dataSize data bytes, not yet in the chain; null when the
    // heap fails.
    GuMemBlockStr* CreateNewBlock(size_t dataSize);

    void AppendNewest(GuMemBlockStr* page);
    void Unlink(GuMemBlockStr* page);
    void MakeCurrent(GuMemBlockStr* page);
    // A page that emptied while not current: kept as the spare, or freed.
    void Retire(GuMemBlockStr* page);
    // Ring mode: frees the pages made for requests larger than a page once
    // a page of later requests has been served, except keep.
    void ReleaseWrapped(GuMemBlockStr* keep);
    // Ring mode: the newest page of the page size, or null.
    GuMemBlockStr* NewestRingPage() const;

    friend bool duvuro::detail::PageAllocatorHasLock(const GuPageAllocator& allocator);

    Statistics m_stats;
    uint64_t m_nPageSize;
    unsigned char* m_pCurrentStart;
    unsigned char* m_pCurrentEnd;
    unsigned char* m_pCursor;
    GuCriticalSection* m_pLock; // present only when built thread-safe
    bool m_bRecycle;
    GuMemBlockStr* m_pSpare;
    GuMemBlockStr* m_pCurrent;
    GuMemBlockStr* m_pOldest;
    GuMemBlockStr* m_pNewest;
    uint64_t m_nServed; // ring mode: bytes handed out, each carving's whole footprint
};

typedef GuTList<GuPageAllocator*, GuCRTAllocator> GuPageAllocatorList;

extern "C" {
// The process-wide list of page allocators that live until process exit
// (made at first use, never null). Registration and the shut-down's
// clearing take one lock between them; a caller walking the list takes
// none.
DUVURO_API GuPageAllocatorList* GuGetPageAllocatorRegistry();
// Appends an allocator (borrowed) to the registry; null is ignored, a
// duplicate is not looked for.
DUVURO_API void GuRegisterPageAllocator(GuPageAllocator* allocator);

// The string page allocator (1 MiB pages, not thread-safe, not recycling)
// that serves string blocks while GuStringEnableAllocator is on.
DUVURO_API GuPageAllocator* GuGetStringAllocator();
// The calling thread's string conversion ring (2 MiB pages, thread-safe,
// recycling): narrow copies and scratch results that their users never free
// and use at once. Each thread converts through a ring of its own, so a
// result stays valid until the same thread has asked for about one page
// more, whatever other threads do meanwhile. A thread takes a ring at its
// first request and gives it back, its pages freed, when it ends; rings are
// made as needed, registered once each, and reused by later threads.
DUVURO_API GuPageAllocator* GuGetStringConvAllocator();
} // extern "C"

namespace duvuro {
namespace detail {

// Library shut-down: frees the pages of every registered allocator and
// empties the registry. The allocators still serve requests afterwards,
// each with the lock it was built with: other threads may still be using
// the thread-safe ones (the string conversion ring), so their locks stay.
void ClearRegisteredPageAllocators();

// Whether the allocator has its lock (tests of the shut-down).
bool PageAllocatorHasLock(const GuPageAllocator& allocator);

} // namespace detail
} // namespace duvuro

#endif
