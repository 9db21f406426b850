// The XML allocator policy, its per-thread state, and the pages of the
// documents.
#include "duvuro/guxmlallocator.h"

#include <algorithm>
#include <new>
#include <typeinfo>

#include "duvuro/detail/guxmlpages.h"
#include "duvuro/gumem.h"
#include "duvuro/os/guos.h"

using duvuro::detail::XmlDocumentPages;

namespace {

// A thread's state is made at its first request and freed when the thread
// ends, with the pages of its default allocator. The pointer is cached in a
// plain thread_local for speed (every carving looks it up); the slot's
// cleanup never touches that cache, whose storage some runtimes free before
// the slot cleanups run.
thread_local GuXmlAllocator::ThreadState* t_state = nullptr;

void EndThreadState(void* value) { delete static_cast<GuXmlAllocator::ThreadState*>(value); }

duvuro::os::ThreadSlot* StateSlot()
{
    static duvuro::os::ThreadSlot* const slot = duvuro::os::ThreadSlotCreate(EndThreadState);
    return slot;
}

inline GuXmlAllocator::ThreadState* State() { return t_state; }

inline GuPageAllocator* Serving(GuXmlAllocator::ThreadState* s)
{
    return s->current ? s->current : &s->defaultAllocator;
}

inline bool Discarded(const GuXmlAllocator::ThreadState* s, const void* p)
{
    return s->discarding && static_cast<const duvuro::detail::XmlDiscardScope*>(s->discarding)->Contains(p);
}

GuPageAllocator* Owner(GuXmlAllocator::ThreadState* s, const void* p)
{
    if (s->current && s->current->IsManaged(p))
        return s->current;
    for (GuXmlAllocator::AllocatorList::Node* n = s->allocators.GetHead(); n; n = n->next)
        if (n->data && n->data != s->current && n->data->IsManaged(p))
            return n->data;
    if (s->defaultAllocator.IsManaged(p))
        return &s->defaultAllocator;
    return nullptr;
}

} // namespace

GuXmlAllocator::ThreadState::ThreadState()
    : current(nullptr), defaultAllocator(65536, false, false), discarding(nullptr)
{
}

GuXmlAllocator::ThreadState::~ThreadState() = default;

GuXmlAllocator::ThreadState* GuXmlAllocator::GetThreadState(bool create)
{
    if (t_state || !create)
        return t_state;
    ThreadState* s = new (std::nothrow) ThreadState;
    if (!s)
        return nullptr;
    // Without a slot the state simply lives until the process ends.
    if (duvuro::os::ThreadSlot* slot = StateSlot())
        duvuro::os::ThreadSlotSet(slot, s);
    t_state = s;
    return s;
}

void* GuXmlAllocator::AllocateBytes(size_t n)
{
    ThreadState* s = State();
    if (!s && !(s = GetThreadState(true)))
        return nullptr;
    return Serving(s)->Allocate(n);
}

void GuXmlAllocator::DeallocateBytes(void* p)
{
    ThreadState* s = State();
    if (!p || !s || Discarded(s, p))
        return;
    if (GuPageAllocator* owner = Owner(s, p))
        owner->Deallocate(p);
}

void* GuXmlAllocator::ReallocateBytes(void* p, size_t n)
{
    ThreadState* s = p ? State() : GetThreadState(true);
    if (!s)
        return nullptr;
    GuPageAllocator* owner = p ? Owner(s, p) : Serving(s);
    return owner ? owner->Reallocate(p, n) : nullptr;
}

void GuXmlAllocator::RegisterPageAllocator(GuPageAllocator* alloc)
{
    ThreadState* s = GetThreadState(true);
    if (s && alloc)
        s->allocators.AddTail(alloc);
}

void GuXmlAllocator::UnregisterPageAllocator(GuPageAllocator* alloc)
{
    ThreadState* s = State();
    if (!s)
        return;
    s->allocators.Remove(alloc);
    if (s->current == alloc)
        s->current = nullptr;
}

GuPageAllocator* GuXmlAllocator::SetCurrentAllocator(GuPageAllocator* alloc)
{
    ThreadState* s = alloc ? GetThreadState(true) : State();
    if (!s)
        return nullptr;
    GuPageAllocator* previous = s->current;
    s->current = alloc;
    return previous;
}

GuPageAllocator* GuXmlAllocator::SetCurrentAllocatorOf(const void* p) { return SetCurrentAllocator(FindOwner(p)); }

GuPageAllocator* GuXmlAllocator::FindOwner(const void* p)
{
    ThreadState* s = State();
    return p && s ? Owner(s, p) : nullptr;
}

// ---- document pages ------------------------------------------------------------------------

namespace duvuro {
namespace detail {

XmlDocumentPages::XmlDocumentPages() : GuPageAllocator(65536, false, false), liveNodes(0), orphaned(false) {}

XmlDocumentPages::~XmlDocumentPages() = default;

namespace {

// The pages of a document, or null for another allocator. Asked at every
// node made and freed: the exact type is compared (the class is final),
// which costs no walk over the class hierarchy.
XmlDocumentPages* AsDocumentPages(GuPageAllocator* alloc)
{
    return alloc && typeid(*alloc) == typeid(XmlDocumentPages) ? static_cast<XmlDocumentPages*>(alloc) : nullptr;
}

} // namespace

GuPageAllocator* XmlServingAllocator()
{
    GuXmlAllocator::ThreadState* s = GuXmlAllocator::GetThreadState(true);
    return s ? Serving(s) : nullptr;
}

void* XmlAllocateNode(size_t n, GuPageAllocator** owner)
{
    GuPageAllocator* alloc = XmlServingAllocator();
    void* p = alloc ? alloc->Allocate(n) : nullptr;
    if (!p)
        return nullptr;
    if (XmlDocumentPages* pages = AsDocumentPages(alloc))
        ++pages->liveNodes;
    *owner = alloc;
    return p;
}

void XmlFreeNode(void* p, GuPageAllocator* owner)
{
    GuXmlAllocator::ThreadState* s = State();
    if (!owner)
        owner = GuXmlAllocator::FindOwner(p);
    if (!p || !owner)
        return;
    if (!s || !s->discarding || !static_cast<const duvuro::detail::XmlDiscardScope*>(s->discarding)->Covers(owner))
        owner->Deallocate(p);
    XmlDocumentPages* pages = AsDocumentPages(owner);
    if (pages && --pages->liveNodes == 0 && pages->orphaned) {
        GuXmlAllocator::UnregisterPageAllocator(pages);
        delete pages;
    }
}

void RetireDocumentPages(XmlDocumentPages* pages)
{
    if (!pages)
        return;
    if (pages->liveNodes > 0) {
        pages->orphaned = true;
        return;
    }
    GuXmlAllocator::UnregisterPageAllocator(pages);
    delete pages;
}

XmlDiscardScope::XmlDiscardScope(const GuPageAllocator& pages)
    : m_pState(GuXmlAllocator::GetThreadState(true)),
      m_pPages(&pages),
      m_pPrevious(nullptr),
      m_pRanges(nullptr),
      m_nRanges(0),
      m_nLastHit(0)
{
    if (!m_pState)
        return;
    size_t count = 0;
    for (const GuPageAllocator::GuMemBlockStr* page = pages.GetFirstBlock(); page; page = page->newer)
        ++count;
    // Without room for the table every release looks its page up, as it
    // would without this scope.
    m_pRanges = count ? static_cast<Range*>(GuMemAlloc(count * sizeof(Range))) : nullptr;
    if (!m_pRanges)
        return;
    for (const GuPageAllocator::GuMemBlockStr* page = pages.GetFirstBlock(); page; page = page->newer)
        m_pRanges[m_nRanges++] =
            Range{reinterpret_cast<uintptr_t>(page->data), reinterpret_cast<uintptr_t>(page->data) + page->size};
    std::sort(m_pRanges, m_pRanges + m_nRanges, [](const Range& a, const Range& b) { return a.begin < b.begin; });
    m_pPrevious = m_pState->discarding;
    m_pState->discarding = this;
}

XmlDiscardScope::~XmlDiscardScope()
{
    if (m_pState && m_pState->discarding == this)
        m_pState->discarding = m_pPrevious;
    GuMemFree(m_pRanges);
}

bool XmlDiscardScope::Contains(const void* p) const
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if (m_nLastHit < m_nRanges && a >= m_pRanges[m_nLastHit].begin && a < m_pRanges[m_nLastHit].end)
        return true;
    // The last range that begins at or before a.
    const Range* it =
        std::upper_bound(m_pRanges, m_pRanges + m_nRanges, a, [](uintptr_t v, const Range& r) { return v < r.begin; });
    if (it != m_pRanges && a < (it - 1)->end) {
        m_nLastHit = size_t(it - 1 - m_pRanges);
        return true;
    }
    return m_pPrevious && static_cast<const XmlDiscardScope*>(m_pPrevious)->Contains(p);
}

bool XmlDiscardScope::Covers(const GuPageAllocator* alloc) const
{
    // A scope without its table skips nothing.
    if (alloc && alloc == m_pPages && m_pRanges)
        return true;
    return m_pPrevious && static_cast<const XmlDiscardScope*>(m_pPrevious)->Covers(alloc);
}

bool XmlIsDiscarded(const GuPageAllocator* alloc)
{
    const GuXmlAllocator::ThreadState* s = State();
    return s && s->discarding && static_cast<const XmlDiscardScope*>(s->discarding)->Covers(alloc);
}

} // namespace detail
} // namespace duvuro
