// The pages of one XML document and the node storage carved from them: the
// document model's own business, shared by the allocator, the nodes and the
// document. Internal: not installed.
//
// A node may outlive its document: a caller that holds a reference of its
// own keeps the node (detached) when the document goes. Its storage lies in
// the document's pages, so those pages live on, orphaned, until the last
// node carved from them is destroyed:
//
//   XmlDocumentPages* pages = new XmlDocumentPages;   // the document's constructor
//   ...
//   RetireDocumentPages(pages);    // the destructor: freed now, or with its last node
#ifndef DUVURO_DETAIL_GUXMLPAGES_H
#define DUVURO_DETAIL_GUXMLPAGES_H

#include <cstddef>
#include <cstdint>

#include "duvuro/gupagealloc.h"
#include "duvuro/guxmlallocator.h"

namespace duvuro {
namespace detail {

// 65,536-byte pages, without lock and without recycling, registered with
// the thread that made them.
class XmlDocumentPages final : public GuPageAllocator {
public:
    XmlDocumentPages();
    ~XmlDocumentPages() override;

    int64_t liveNodes; // nodes carved from these pages and not yet destroyed
    bool orphaned;     // the document has gone; the last node frees the pages
};

// The serving allocator of the calling thread (its current one, else its
// default one); null when the thread state cannot be made.
GuPageAllocator* XmlServingAllocator();

// Node storage: n bytes from the serving allocator, which *owner receives,
// counted as one live node of a document's pages.
void* XmlAllocateNode(size_t n, GuPageAllocator** owner);
// Gives node storage back to owner (null: looked up) and counts the node
// out; orphaned pages whose last node this was are freed.
void XmlFreeNode(void* p, GuPageAllocator* owner);

// Ends a document's pages: unregistered and freed at once when no node of
// them lives, else orphaned until the last one goes.
void RetireDocumentPages(XmlDocumentPages* pages);

// While one lives, releases into the pages are skipped: they are about to be
// freed whole, and looking up each carving's page would cost a walk over the
// pages per release. Pointers of other allocators are released as usual.
class XmlDiscardScope {
public:
    explicit XmlDiscardScope(const GuPageAllocator& pages);
    ~XmlDiscardScope();
    XmlDiscardScope(const XmlDiscardScope&) = delete;
    XmlDiscardScope& operator=(const XmlDiscardScope&) = delete;

    // Whether p lies in one of the pages: the page of the last answer, else
    // a binary search (releases come in runs from one page).
    bool Contains(const void* p) const;
    // Whether the pages are those of alloc.
    bool Covers(const GuPageAllocator* alloc) const;

private:
    struct Range {
        uintptr_t begin, end;
    };
    GuXmlAllocator::ThreadState* m_pState;
    const GuPageAllocator* m_pPages;
    const void* m_pPrevious;
    Range* m_pRanges;
    size_t m_nRanges;
    mutable size_t m_nLastHit;
};

// Whether alloc's pages are being given back whole on this thread: what is
// carved from them need not be released piece by piece.
bool XmlIsDiscarded(const GuPageAllocator* alloc);

// Selects an allocator for the span of one operation and restores the one
// that was current before.
class XmlAllocatorScope {
public:
    explicit XmlAllocatorScope(GuPageAllocator* alloc) : m_pPrevious(GuXmlAllocator::SetCurrentAllocator(alloc)) {}
    ~XmlAllocatorScope() { GuXmlAllocator::SetCurrentAllocator(m_pPrevious); }
    XmlAllocatorScope(const XmlAllocatorScope&) = delete;
    XmlAllocatorScope& operator=(const XmlAllocatorScope&) = delete;

private:
    GuPageAllocator* m_pPrevious;
};

} // namespace detail
} // namespace duvuro

#endif
