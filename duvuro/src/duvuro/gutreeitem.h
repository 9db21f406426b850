// GuTreeItemTempl: a general tree of items, each holding its data by value
// and owning its children (a linked list of child pointers), with
// iteration by position, search, sorting and visitor traversals.
#ifndef DUVURO_GUTREEITEM_H
#define DUVURO_GUTREEITEM_H

#include <cstddef>
#include <new>

#include "duvuro/gulist.h"
#include "duvuro/gumem.h"
#include "duvuro/gutypes.h"

template <class T, class Alloc>
class GuTreeItemTempl {
public:
    typedef GuListTempl<GuTreeItemTempl*> ChildList;
    // A child's node in its parent's list; opaque to callers.
    typedef typename ChildList::Node* Position;

    // What a visitor does next; the traversal sets ActionContinue before
    // each visit.
    enum : int {
        ActionStop = 0,         // end the whole traversal
        ActionSkipSiblings = 1, // pass over the remaining siblings
        ActionDelete = 2,       // delete the visited item (post-order only)
        ActionContinue = 3,
    };

    struct ItemScanInfo {
        int depth = 0; // 0 for the item the traversal started on
        GuTreeItemTempl* item = nullptr;
        void* userData = nullptr;
        void* result = nullptr; // returned by the traversal
        int action = ActionContinue;
    };
    typedef void (*Visitor)(ItemScanInfo* info);
    typedef int (*Compare)(const void* a, const void* b);

    // The parent is recorded, not linked: AddChild and AttachTo link.
    explicit GuTreeItemTempl(GuTreeItemTempl* parent = nullptr) : m_pParent(parent) {}
    GuTreeItemTempl(const T& item, GuTreeItemTempl* parent) : m_pParent(parent), m_data(item) {}
    // A copy holds copies of the children, not the children themselves, so
    // that each item has one owner and is destroyed once. It records the
    // same parent without being linked to it.
    GuTreeItemTempl(const GuTreeItemTempl& other) : m_pParent(other.m_pParent), m_data(other.m_data)
    {
        CopyChildrenOf(other);
    }
    GuTreeItemTempl& operator=(const GuTreeItemTempl& other)
    {
        if (this == &other)
            return *this;
        // Through a copy, so that other may lie inside this item.
        GuTreeItemTempl copy(other);
        DeleteAllChildren();
        m_data = copy.m_data;
        m_pParent = copy.m_pParent;
        for (Position p = copy.m_children.GetHead(); p; p = p->next)
            LinkChild(p->data);
        copy.m_children.RemoveAll();
        return *this;
    }
    // Deletes the children, then leaves the parent's children when linked
    // there, so that an item may be deleted directly.
    virtual ~GuTreeItemTempl()
    {
        DeleteAllChildren();
        if (m_pParent)
            m_pParent->RemoveChild(this);
    }

    static void* operator new(size_t size) noexcept { return Alloc::AllocateBytes(size); }
    static void operator delete(void* p) noexcept { Alloc::DeallocateBytes(p); }

    // ---- building ------------------------------------------------------------------------------
    // A new child holding a copy of item; null when it cannot be made.
    GuTreeItemTempl* AddChild(const T& item)
    {
        GuTreeItemTempl* child = new GuTreeItemTempl(item, this);
        return child ? Adopt(child, m_children.AddTail(child)) : nullptr;
    }
    GuTreeItemTempl* AddChild() { return AddChild(T()); }
    // Appends child as it stands (its parent pointer is not changed).
    GuTreeItemTempl* AddChild(GuTreeItemTempl* child)
    {
        if (child)
            m_children.AddTail(child);
        return child;
    }
    GuTreeItemTempl& operator+=(const T& item)
    {
        AddChild(item);
        return *this;
    }
    GuTreeItemTempl& operator+=(GuTreeItemTempl* child)
    {
        AddChild(child);
        return *this;
    }
    // Right after where; at the end when where is none, the last child or
    // not a child.
    GuTreeItemTempl* InsertAfter(GuTreeItemTempl* child, GuTreeItemTempl* where)
    {
        if (!child)
            return nullptr;
        Position at = where ? GetPosition(where) : nullptr;
        return m_children.InsertAfter(child, at) ? child : nullptr;
    }
    // Right before where; at the front when where is none, at the end when
    // it is not a child.
    GuTreeItemTempl* InsertBefore(GuTreeItemTempl* child, GuTreeItemTempl* where)
    {
        if (!child)
            return nullptr;
        Position node = where ? GetPosition(where) : nullptr;
        Position made = where ? (node ? m_children.InsertBefore(child, node) : m_children.AddTail(child))
                              : m_children.AddHead(child);
        return made ? child : nullptr;
    }
    GuTreeItemTempl* InsertAfter(const T& item, GuTreeItemTempl* where) { return InsertMade(item, where, true); }
    GuTreeItemTempl* InsertBefore(const T& item, GuTreeItemTempl* where) { return InsertMade(item, where, false); }
    // Leaves the present parent's children and is appended to parent's. An
    // item cannot go under itself or its own descendant.
    void AttachTo(GuTreeItemTempl* parent)
    {
        for (GuTreeItemTempl* p = parent; p; p = p->m_pParent)
            if (p == this)
                return;
        Detach();
        m_pParent = parent;
        if (parent)
            parent->m_children.AddTail(this);
    }
    void Detach()
    {
        if (m_pParent)
            m_pParent->RemoveChild(this);
        m_pParent = nullptr;
    }
    // Unlinks the child; it is neither destroyed nor changed.
    void RemoveChild(GuTreeItemTempl* child) { m_children.RemoveAt(GetPosition(child)); }
    void DeleteAllChildren()
    {
        while (Position p = m_children.GetHead()) {
            GuTreeItemTempl* child = p->data;
            m_children.RemoveAt(p);
            // Unlinked already: the child's destructor need not search.
            if (child->m_pParent == this)
                child->m_pParent = nullptr;
            delete child;
        }
    }

    // ---- reading -------------------------------------------------------------------------------
    // The items of the subtree, this one included.
    size_t Count() const
    {
        size_t n = 1;
        for (Position p = m_children.GetHead(); p; p = p->next)
            n += p->data->Count();
        return n;
    }
    size_t GetChildrenCount(unsigned char directOnly) const
    {
        return directOnly ? size_t(m_children.GetCount()) : Count() - 1;
    }
    // The number of ancestors.
    int GetLevel() const
    {
        int n = 0;
        for (const GuTreeItemTempl* p = m_pParent; p; p = p->m_pParent)
            ++n;
        return n;
    }
    GuTreeItemTempl* GetRootItem()
    {
        GuTreeItemTempl* p = this;
        while (p->m_pParent)
            p = p->m_pParent;
        return p;
    }
    GuTreeItemTempl* GetParentItem() const { return m_pParent; }
    bool IsRoot() const { return m_pParent == nullptr; }
    bool IsEmpty() const { return m_children.IsEmpty(); }
    bool HasChildren() const { return !m_children.IsEmpty(); }
    T& GetData() { return m_data; }
    const T& GetData() const { return m_data; }

    Position GetHeadPosition() const { return m_children.GetHead(); }
    Position GetTailPosition() const { return m_children.GetTail(); }
    // The child at pos; pos moves on (none at the end).
    GuTreeItemTempl* GetNext(Position& pos) const
    {
        GuTreeItemTempl* child = pos->data;
        pos = pos->next;
        return child;
    }
    GuTreeItemTempl* GetPrev(Position& pos) const
    {
        GuTreeItemTempl* child = pos->data;
        pos = pos->prev;
        return child;
    }
    Position GetPosition(const GuTreeItemTempl* child) const
    {
        for (Position p = m_children.GetHead(); p; p = p->next)
            if (p->data == child)
                return p;
        return nullptr;
    }
    // The child at pos when pos is one of this item's, else none.
    GuTreeItemTempl* GetChildItem(Position pos) const
    {
        for (Position p = m_children.GetHead(); p; p = p->next)
            if (p == pos)
                return p->data;
        return nullptr;
    }

    GuTreeItemTempl* FindFirst(const T& item) const { return FindFrom(item, m_children.GetHead()); }
    // The first child equal to item from from on, from itself included (to
    // go on past a match, pass the child after it); from the first child
    // when from is none; none when from is not a child.
    GuTreeItemTempl* FindNext(const T& item, const GuTreeItemTempl* from) const
    {
        if (!from)
            return FindFirst(item);
        Position p = GetPosition(from);
        return p ? FindFrom(item, p) : nullptr;
    }

    // Shell's sort with halving gaps on the children, compare receiving
    // pointers to two items' data.
    void SortChildren(Compare compare, unsigned char recursive)
    {
        if (!compare)
            return;
        const size_t n = size_t(m_children.GetCount());
        if (n > 1) {
            Position* nodes = static_cast<Position*>(GuMemAlloc(n * sizeof(Position)));
            if (nodes) {
                size_t i = 0;
                for (Position p = m_children.GetHead(); p; p = p->next)
                    nodes[i++] = p;
                for (size_t gap = n / 2; gap > 0; gap /= 2)
                    for (size_t k = gap; k < n; ++k)
                        for (size_t j = k; j >= gap; j -= gap) {
                            if (compare(&nodes[j - gap]->data->m_data, &nodes[j]->data->m_data) <= 0)
                                break;
                            GuTreeItemTempl* t = nodes[j - gap]->data;
                            nodes[j - gap]->data = nodes[j]->data;
                            nodes[j]->data = t;
                        }
                GuMemFree(nodes);
            }
        }
        if (recursive)
            for (Position p = m_children.GetHead(); p; p = p->next)
                p->data->SortChildren(compare, recursive);
    }

    // ---- traversal -----------------------------------------------------------------------------
    // Visits the subtree (pre-order or post-order); the result field at the
    // end. The item the traversal starts on, and a root, are never deleted.
    void* ProcessAllItems(Visitor visit, unsigned char preOrder, void* userData)
    {
        if (!visit)
            return nullptr;
        ItemScanInfo info;
        info.userData = userData;
        return ProcessChildrenItems(visit, preOrder, &info);
    }

protected:
    void* ProcessChildrenItems(Visitor visit, unsigned char preOrder, ItemScanInfo* info)
    {
        info->action = ActionContinue;
        int own = ActionContinue;
        if (preOrder) {
            info->item = this;
            visit(info);
            if (info->action == ActionStop)
                return info->result;
            own = info->action;
        }
        ++info->depth;
        for (Position p = m_children.GetHead(); p;) {
            // The child may be deleted: the next node first.
            Position next = p->next;
            GuTreeItemTempl* child = p->data;
            child->ProcessChildrenItems(visit, preOrder, info);
            // The child's own visit asked for it to go: unlinked here, where
            // its node is known (a search from the child would make pruning
            // n children cost n squared).
            if (!preOrder && info->action == ActionDelete) {
                m_children.RemoveAt(p);
                child->m_pParent = nullptr;
                delete child;
                info->action = ActionContinue;
            }
            if (info->action == ActionStop) {
                --info->depth;
                return info->result;
            }
            if (info->action == ActionSkipSiblings)
                break;
            p = next;
        }
        --info->depth;
        // A skip asked for among the children ends with them; the parent
        // sees what this item's own visit asked.
        info->action = own;
        if (!preOrder) {
            info->item = this;
            info->action = ActionContinue;
            visit(info);
            // ActionDelete is carried out by the parent's loop; the item the
            // traversal started on has none and stays.
            if (info->action == ActionDelete && info->depth == 0)
                info->action = ActionContinue;
        }
        return info->result;
    }

    // Links a child made elsewhere as this item's (parent set).
    bool LinkChild(GuTreeItemTempl* child)
    {
        if (!m_children.AddTail(child))
            return false;
        child->m_pParent = this;
        return true;
    }
    // Keeps child when its node was made, else destroys it.
    GuTreeItemTempl* Adopt(GuTreeItemTempl* child, Position made)
    {
        if (made)
            return child;
        child->m_pParent = nullptr;
        delete child;
        return nullptr;
    }

    ChildList m_children;
    GuTreeItemTempl* m_pParent;
    T m_data;

private:
    void CopyChildrenOf(const GuTreeItemTempl& other)
    {
        for (Position p = other.m_children.GetHead(); p; p = p->next) {
            GuTreeItemTempl* copy = p->data->Clone();
            if (!copy)
                continue;
            copy->m_pParent = this;
            if (!m_children.AddTail(copy)) {
                copy->m_pParent = nullptr;
                delete copy;
            }
        }
    }
    // A copy of the same kind; a derived item kind overrides it.
    virtual GuTreeItemTempl* Clone() const { return new GuTreeItemTempl(*this); }

    GuTreeItemTempl* FindFrom(const T& item, Position p) const
    {
        for (; p; p = p->next)
            if (p->data->m_data == item)
                return p->data;
        return nullptr;
    }
    GuTreeItemTempl* InsertMade(const T& item, GuTreeItemTempl* where, bool after)
    {
        GuTreeItemTempl* child = new GuTreeItemTempl(item, this);
        if (!child)
            return nullptr;
        if ((after ? InsertAfter(child, where) : InsertBefore(child, where)) == child)
            return child;
        child->m_pParent = nullptr;
        delete child;
        return nullptr;
    }
};

#endif
