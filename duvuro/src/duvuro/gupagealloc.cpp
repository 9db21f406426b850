// The page allocator, its registry and the two string page allocators.
#include "duvuro/gupagealloc.h"

#include <cstring>
#include <new>

#include "duvuro/detail/guchain.h"
#include "duvuro/gucriticalsection.h"
#include "duvuro/gulibstate.h"
#include "duvuro/gumem.h"
#include "duvuro/os/guos.h"

namespace {

typedef GuPageAllocator::GuMemBlockStr Page;

constexpr size_t kPrefix = sizeof(uint32_t);
constexpr size_t kAlign = 8;
// The data of a page starts 4 bytes past an 8-byte boundary, so that the
// address after each carving's prefix is 8-byte aligned.
constexpr size_t kDataOffset = sizeof(Page) + kPrefix;
static_assert(sizeof(Page) % kAlign == 0, "page data must start 4 bytes past an 8-byte boundary");

// The largest request whose size the 32-bit prefix and page header state.
constexpr size_t kMaxRequest = size_t(0xFFFFFFFFu) - 2 * kAlign;

inline uint32_t PrefixOf(const void* p)
{
    uint32_t n;
    std::memcpy(&n, static_cast<const unsigned char*>(p) - kPrefix, sizeof n);
    return n;
}

inline void SetPrefix(void* p, size_t n)
{
    const uint32_t v = uint32_t(n);
    std::memcpy(static_cast<unsigned char*>(p) - kPrefix, &v, sizeof v);
}

// Writes the prefix at carving and gives the caller's address after it.
inline void* Carve(unsigned char* carving, size_t n)
{
    void* p = carving + kPrefix;
    SetPrefix(p, n);
    return p;
}

} // namespace

GuPageAllocator::GuPageAllocator(uint64_t pageSize, bool threadSafe, bool recycle)
    : m_stats(),
      m_nPageSize(pageSize),
      m_pCurrentStart(nullptr),
      m_pCurrentEnd(nullptr),
      m_pCursor(nullptr),
      m_pLock(threadSafe ? new (std::nothrow) GuCriticalSection(true) : nullptr),
      m_bRecycle(recycle),
      m_pSpare(nullptr),
      m_pCurrent(nullptr),
      m_pOldest(nullptr),
      m_pNewest(nullptr),
      m_nServed(0)
{
}

GuPageAllocator::~GuPageAllocator()
{
    if (!DuvUroIsTerminated()) {
        Clear(false);
        GuMemFree(m_pSpare);
        m_pSpare = nullptr;
    }
    m_pCurrentStart = m_pCurrentEnd = m_pCursor = nullptr;
    m_pCurrent = nullptr;
    delete m_pLock;
    m_pLock = nullptr;
}

// ---- pages --------------------------------------------------------------------------------
// The private steps are inline: used in this file alone, and so open to the
// compiler even where the exported class's members could be interposed.

inline GuPageAllocator::GuMemBlockStr* GuPageAllocator::CreateNewBlock(size_t dataSize)
{
    if (dataSize > 0xFFFFFFFFu)
        return nullptr;
    Page* page = static_cast<Page*>(GuMemAlloc(kDataOffset + dataSize));
    if (!page)
        return nullptr;
    page->size = uint32_t(dataSize);
    page->older = page->newer = nullptr;
    page->data = reinterpret_cast<unsigned char*>(page) + kDataOffset;
    page->liveCount = 0;
    page->servedMark = 0;
    return page;
}

inline void GuPageAllocator::AppendNewest(Page* page) { duvuro::detail::ChainAppendNewest(m_pOldest, m_pNewest, page); }

inline void GuPageAllocator::Unlink(Page* page)
{
    duvuro::detail::ChainUnlink(m_pOldest, m_pNewest, page);
    page->older = page->newer = nullptr;
}

inline void GuPageAllocator::MakeCurrent(Page* page)
{
    m_pCurrent = page;
    m_pCurrentStart = m_pCursor = page->data;
    m_pCurrentEnd = page->data + page->size;
}

inline void GuPageAllocator::Retire(Page* page)
{
    Unlink(page);
    if (!m_pSpare)
        m_pSpare = page;
    else
        GuMemFree(page);
}

inline GuPageAllocator::GuMemBlockStr* GuPageAllocator::GetBlockFromPtr(const void* p) const
{
    if (!p)
        return nullptr;
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (Page* page = m_pNewest; page; page = page->older)
        if (b >= page->data && b < page->data + page->size)
            return page;
    return nullptr;
}

// ---- carving and release -------------------------------------------------------------------

inline void GuPageAllocator::ReleaseWrapped(Page* keep)
{
    Page* page = m_pNewest;
    while (page) {
        Page* older = page->older;
        if (page->size > m_nPageSize && page != keep && page != m_pCurrent &&
            m_nServed - page->servedMark >= m_nPageSize) {
            Unlink(page);
            GuMemFree(page);
        }
        page = older;
    }
}

inline GuPageAllocator::GuMemBlockStr* GuPageAllocator::NewestRingPage() const
{
    for (Page* page = m_pNewest; page; page = page->older)
        if (page->size <= m_nPageSize)
            return page;
    return nullptr;
}

inline void* GuPageAllocator::internalAllocate(size_t n, Page* keep)
{
    if (n == 0)
        return nullptr;
    ++m_stats.allocations;
    if (n > kMaxRequest)
        return nullptr;
    // Mended: the ring's users never release their results, so a page made
    // for a large one would stay until shut-down. It goes once the ring has
    // served a page of later requests, the time an ordinary result lasts
    // before the ring overwrites it; earlier, a second large result would
    // free the first while its caller still reads it.
    if (m_bRecycle)
        ReleaseWrapped(keep);
    const size_t need = Footprint(n);
    if (m_pCurrent && need <= size_t(m_pCurrentEnd - m_pCursor)) {
        void* p = Carve(m_pCursor, n);
        m_pCursor += need;
        m_nServed += need;
        ++m_pCurrent->liveCount;
        ++m_stats.fastAllocations;
        return p;
    }
    if (need > m_nPageSize) {
        // A page of its own, appended after the current page, which stays
        // current.
        Page* page = CreateNewBlock(need);
        if (!page)
            return nullptr;
        AppendNewest(page);
        page->liveCount = 1;
        m_nServed += need;
        page->servedMark = m_nServed;
        return Carve(page->data, n);
    }
    if (!m_bRecycle && m_pCurrent && m_pCurrent->liveCount == 0) {
        // A current page emptied by roll-backs alone would otherwise stay in
        // the chain, empty and never current again, until Clear.
        Page* empty = m_pCurrent;
        m_pCurrent = nullptr;
        m_pCurrentStart = m_pCurrentEnd = m_pCursor = nullptr;
        Retire(empty);
    }
    Page* ring = m_bRecycle ? NewestRingPage() : nullptr;
    if (ring) {
        // The ring comes round: later carvings overwrite the earlier ones.
        // It restarts on its own page, never on a page made for a large
        // result, which would overwrite that result at once and could not
        // be released with the next one.
        MakeCurrent(ring);
    } else if (!m_bRecycle && m_pSpare) {
        Page* page = m_pSpare;
        m_pSpare = nullptr;
        page->liveCount = 0;
        AppendNewest(page);
        MakeCurrent(page);
    } else {
        Page* page = CreateNewBlock(size_t(m_nPageSize));
        if (!page)
            return nullptr;
        AppendNewest(page);
        MakeCurrent(page);
    }
    void* p = Carve(m_pCursor, n);
    m_pCursor += need;
    m_nServed += need;
    ++m_pCurrent->liveCount;
    return p;
}

inline void GuPageAllocator::internalDeallocate(void* p, Page* page)
{
    if (!page)
        page = GetBlockFromPtr(p);
    if (!page)
        return;
    ++m_stats.releases;
    --page->liveCount;
    unsigned char* carving = static_cast<unsigned char*>(p) - kPrefix;
    if (page == m_pCurrent && carving + Footprint(PrefixOf(p)) == m_pCursor) {
        // Only this one carving is reclaimed, whatever the live count says.
        m_pCursor = carving;
        ++m_stats.rollBacks;
        return;
    }
    if (page->liveCount != 0)
        return;
    if (page == m_pCurrent)
        MakeCurrent(page);
    else
        Retire(page);
}

// ---- the public operations ---------------------------------------------------------------------

bool GuPageAllocator::IsManaged(const void* p) const { return GetBlockFromPtr(p) != nullptr; }

void* GuPageAllocator::AllocateOutOfLine(size_t n, bool zeroFill)
{
    GuCriticalSectionLock hold(m_pLock);
    if (!hold.IsAcquired())
        return nullptr;
    void* p = internalAllocate(n);
    if (p && zeroFill)
        std::memset(p, 0, n);
    return p;
}

void GuPageAllocator::DeallocateOutOfLine(void* p)
{
    if (!p)
        return;
    GuCriticalSectionLock hold(m_pLock);
    if (!hold.IsAcquired())
        return;
    internalDeallocate(p, nullptr);
}

void* GuPageAllocator::Reallocate(void* p, size_t n)
{
    GuCriticalSectionLock hold(m_pLock);
    if (!hold.IsAcquired())
        return nullptr;
    if (!p)
        return internalAllocate(n);
    Page* page = GetBlockFromPtr(p);
    if (!page)
        return nullptr;
    if (n == 0) {
        internalDeallocate(p, page);
        return nullptr;
    }
    ++m_stats.growths;
    const size_t old = PrefixOf(p);
    if (n <= old)
        return p;
    unsigned char* carving = static_cast<unsigned char*>(p) - kPrefix;
    if (n <= kMaxRequest && page == m_pCurrent && carving + Footprint(old) == m_pCursor &&
        Footprint(n) - Footprint(old) <= size_t(m_pCurrentEnd - m_pCursor)) {
        m_pCursor += Footprint(n) - Footprint(old);
        m_nServed += Footprint(n) - Footprint(old);
        SetPrefix(p, n);
        ++m_stats.inPlaceGrowths;
        return p;
    }
    // The page being moved from stays until its bytes are copied.
    void* q = internalAllocate(n, page);
    if (!q)
        return nullptr;
    // In ring mode the new carving may have restarted this very page and
    // overlap the old one, so the bytes are moved, not copied.
    std::memmove(q, p, old);
    if (--page->liveCount == 0 && page != m_pCurrent)
        Retire(page);
    return q;
}

int GuPageAllocator::Clear(bool destroyLock)
{
    int count = 0;
    {
        GuCriticalSectionLock hold(m_pLock);
        if (!hold.IsAcquired())
            return -1;
        Page* page = m_pNewest;
        while (page) {
            Page* older = page->older;
            GuMemFree(page);
            ++count;
            page = older;
        }
        m_pOldest = m_pNewest = m_pCurrent = nullptr;
        m_pCurrentStart = m_pCurrentEnd = m_pCursor = nullptr;
    }
    if (destroyLock) {
        delete m_pLock;
        m_pLock = nullptr;
    }
    return count;
}

uint64_t GuPageAllocator::GetBlockCount()
{
    GuCriticalSectionLock hold(m_pLock);
    if (!hold.IsAcquired())
        return 0;
    uint64_t count = 0;
    for (const Page* page = m_pOldest; page; page = page->newer)
        ++count;
    return count;
}

GuPageAllocator::Statistics GuPageAllocator::GetStatistics()
{
    GuCriticalSectionLock hold(m_pLock);
    if (!hold.IsAcquired())
        return Statistics();
    return m_stats;
}

// ---- the registry and the string page allocators -------------------------------------------------

namespace {

// Guards the registry's list: conversion rings are registered by whichever
// thread first needs one. Made once and never destroyed, so that a thread
// ending during process exit still finds it.
GuCriticalSection& RegistryLock()
{
    static GuCriticalSection* lock = new GuCriticalSection(true);
    return *lock;
}

// The conversion rings that no thread holds. Never destroyed, for the same
// reason as the lock.
struct IdleRings {
    GuCriticalSection lock;
    GuListTempl<GuPageAllocator*> rings;
};

IdleRings& Idle()
{
    static IdleRings* idle = new IdleRings;
    return *idle;
}

// Gives an ending thread's ring back, on that thread: the thread's results
// end with it.
void GiveRingBack(void* value)
{
    GuPageAllocator* ring = static_cast<GuPageAllocator*>(value);
    ring->Clear(false);
    IdleRings& idle = Idle();
    GuCriticalSectionLock hold(&idle.lock);
    idle.rings.AddTail(ring);
}

// Each thread's ring. (A C++ thread_local object's destructor is no use
// here: with some runtimes it runs after the thread's other thread_local
// values are gone.)
duvuro::os::ThreadSlot* RingSlot()
{
    static duvuro::os::ThreadSlot* const slot = duvuro::os::ThreadSlotCreate(GiveRingBack);
    return slot;
}

GuPageAllocator* TakeRing()
{
    {
        IdleRings& idle = Idle();
        GuCriticalSectionLock hold(&idle.lock);
        if (auto* node = idle.rings.GetHead()) {
            GuPageAllocator* ring = node->data;
            idle.rings.RemoveAt(node);
            return ring;
        }
    }
    GuPageAllocator* ring = new GuPageAllocator(0x200000, true, true);
    if (ring)
        GuRegisterPageAllocator(ring);
    return ring;
}

} // namespace

GuPageAllocatorList* GuGetPageAllocatorRegistry()
{
    static GuPageAllocatorList registry;
    return &registry;
}

void GuRegisterPageAllocator(GuPageAllocator* allocator)
{
    if (!allocator)
        return;
    GuCriticalSectionLock hold(&RegistryLock());
    GuGetPageAllocatorRegistry()->AddTail(allocator);
}

GuPageAllocator* GuGetStringAllocator()
{
    static GuPageAllocator allocator(0x100000, false, false);
    // The initialisation of a function-local static runs once, on one
    // thread: it is the allocator's once flag for its registration.
    static const bool registered = (GuRegisterPageAllocator(&allocator), true);
    (void)registered;
    return &allocator;
}

GuPageAllocator* GuGetStringConvAllocator()
{
    // Mended: one ring shared by every thread let one thread's requests
    // overwrite or free another's result between its request and its use.
    duvuro::os::ThreadSlot* slot = RingSlot();
    if (GuPageAllocator* ring = static_cast<GuPageAllocator*>(duvuro::os::ThreadSlotGet(slot)))
        return ring;
    GuPageAllocator* ring = slot ? TakeRing() : nullptr;
    if (ring && duvuro::os::ThreadSlotSet(slot, ring))
        return ring;
    if (ring)
        GiveRingBack(ring);
    // No slot or no memory for a ring of the thread's own: the threads so
    // placed share one ring.
    static GuPageAllocator shared(0x200000, true, true);
    static const bool registered = (GuRegisterPageAllocator(&shared), true);
    (void)registered;
    return &shared;
}

namespace duvuro {
namespace detail {

void ClearRegisteredPageAllocators()
{
    GuCriticalSectionLock hold(&RegistryLock());
    GuPageAllocatorList* registry = GuGetPageAllocatorRegistry();
    // Mended: the locks stay. Destroying the lock of a thread-safe allocator
    // here pulled it away from threads that were inside it or came later.
    for (GuPageAllocatorList::Node* node = registry->GetHead(); node; node = node->next)
        if (node->data)
            node->data->Clear(false);
    registry->RemoveAll();
}

bool PageAllocatorHasLock(const GuPageAllocator& allocator) { return allocator.m_pLock != nullptr; }

} // namespace detail
} // namespace duvuro
