// GuTTree and GuTTreeItem: a tree of items, each holding a reference-counted
// node, with items made and freed through an allocator policy.
#ifndef DUVURO_GUTREE_H
#define DUVURO_GUTREE_H

#include <cstddef>

#include "duvuro/gutypes.h"

// Item policy: the item holds its node by reference, through the node's own
// AddRef and Release. A null node is passed over.
template <class T, class Alloc>
class GuTTreeItemByReference {
public:
    static void AddRef(T node)
    {
        if (node)
            node->AddRef();
    }
    static void Release(T node)
    {
        if (node)
            node->Release();
    }

private:
    GuTTreeItemByReference() = delete;
};

template <class T, class Policy, class Alloc>
class GuTTree;

// Every child link holds one reference of the child's node, and the item
// holds one more of its own (SetNode), released by its destructor. An item
// owns its child items.
//
// Releasing a node may destroy it, and a node that owns its item frees that
// item in its destructor. Such a node must free it through Delete, which
// passes over an item that is already being deleted: otherwise deleting an
// item would free it a second time from inside its own deletion.
template <class T, class Policy, class Alloc>
class GuTTreeItem {
public:
    GuTTreeItem() = default;
    GuTTreeItem(const GuTTreeItem&) = delete;
    GuTTreeItem& operator=(const GuTTreeItem&) = delete;

    virtual ~GuTTreeItem()
    {
        m_bDeleting = true;
        if (m_pFirstChild)
            DeleteAllChildren(true);
        if (m_pParent)
            Unlink();
        T node = m_node;
        m_node = T();
        Policy::Release(node);
    }

    // Items live in Alloc's blocks; new answers null when Alloc is exhausted.
    static void* operator new(size_t size) noexcept { return Alloc::AllocateBytes(size); }
    static void operator delete(void* p) noexcept { Alloc::DeallocateBytes(p); }

    // Deletes item unless it is null or already being deleted.
    static void Delete(GuTTreeItem* item)
    {
        if (item && !item->m_bDeleting) {
            item->m_bDeleting = true;
            delete item;
        }
    }

    // The item holds node with a reference of its own and releases the node
    // it held before (after storing the new one, so that the release sees
    // the item's new state).
    void SetNode(T node)
    {
        T old = m_node;
        m_node = node;
        Policy::AddRef(node);
        Policy::Release(old);
    }
    T GetNode() const { return m_node; }
    // Gives up the item's hold on its node without releasing it: the caller
    // takes over that reference.
    T TakeNode()
    {
        T node = m_node;
        m_node = T();
        return node;
    }

    // Links child before before (one of this item's children), or last when
    // before is null or not a child here, and adds a reference to the
    // child's node for the link. False for a null child or one that already
    // has a parent.
    bool InsertChild(GuTTreeItem* child, GuTTreeItem* before = nullptr)
    {
        if (!child || child->m_pParent || child == this)
            return false;
        if (before && before->m_pParent != this)
            before = nullptr;
        child->m_pParent = this;
        child->m_pNext = before;
        child->m_pPrev = before ? before->m_pPrev : m_pLastChild;
        (child->m_pPrev ? child->m_pPrev->m_pNext : m_pFirstChild) = child;
        (before ? before->m_pPrev : m_pLastChild) = child;
        Policy::AddRef(child->m_node);
        return true;
    }

    // Unlinks the item from its parent and releases the link's reference;
    // nothing for an item without a parent. The release comes last: it may
    // end the item.
    void Detach()
    {
        if (m_pParent)
            Unlink();
    }

    // Unlinks the item from its parent without releasing: the link's
    // reference on the node passes to the caller. False without a parent.
    bool DetachKeepingReference()
    {
        if (!m_pParent)
            return false;
        GuTTreeItem* parent = m_pParent;
        (m_pPrev ? m_pPrev->m_pNext : parent->m_pFirstChild) = m_pNext;
        (m_pNext ? m_pNext->m_pPrev : parent->m_pLastChild) = m_pPrev;
        m_pParent = m_pPrev = m_pNext = nullptr;
        return true;
    }

    // Every child is unlinked (its node released once), with recursive set
    // first empties its own children the same way, and is then freed.
    void DeleteAllChildren(bool recursive)
    {
        GuTTreeItem* child = m_pFirstChild;
        m_pFirstChild = m_pLastChild = nullptr;
        while (child) {
            GuTTreeItem* next = child->m_pNext;
            child->m_bDeleting = true;
            child->m_pParent = child->m_pPrev = child->m_pNext = nullptr;
            Policy::Release(child->m_node);
            if (recursive)
                child->DeleteAllChildren(true);
            delete child;
            child = next;
        }
    }

    GuTTreeItem* GetParent() const { return m_pParent; }
    GuTTreeItem* GetFirstChild() const { return m_pFirstChild; }
    GuTTreeItem* GetLastChild() const { return m_pLastChild; }
    GuTTreeItem* GetPrevSibling() const { return m_pPrev; }
    GuTTreeItem* GetNextSibling() const { return m_pNext; }
    bool HasChildren() const { return m_pFirstChild != nullptr; }
    size_t GetChildCount() const
    {
        size_t n = 0;
        for (GuTTreeItem* c = m_pFirstChild; c; c = c->m_pNext)
            ++n;
        return n;
    }
    bool IsBeingDeleted() const { return m_bDeleting; }

private:
    friend class GuTTree<T, Policy, Alloc>;

    void Unlink()
    {
        DetachKeepingReference();
        Policy::Release(m_node);
    }

    GuTTreeItem* m_pParent = nullptr;
    GuTTreeItem* m_pFirstChild = nullptr;
    GuTTreeItem* m_pLastChild = nullptr;
    GuTTreeItem* m_pPrev = nullptr;
    GuTTreeItem* m_pNext = nullptr;
    T m_node = T();
    bool m_bDeleting = false;
};

// The tree owns its root item and, through it, every item below.
template <class T, class Policy, class Alloc>
class GuTTree {
public:
    typedef GuTTreeItem<T, Policy, Alloc> Item;

    explicit GuTTree(Item* root = nullptr) : m_pRoot(root) {}
    GuTTree(const GuTTree&) = delete;
    GuTTree& operator=(const GuTTree&) = delete;
    virtual ~GuTTree()
    {
        if (m_pRoot)
            DeleteItem(m_pRoot, true);
        m_pRoot = nullptr;
    }

    Item* GetRoot() const { return m_pRoot; }
    void SetRoot(Item* root) { m_pRoot = root; }

    // Empties the item's children, detaches it and frees it (the root
    // pointer is cleared when it is the root). False for a null item or one
    // already being deleted.
    bool DeleteItem(Item* item, bool recursive)
    {
        if (!item || item->m_bDeleting)
            return false;
        item->m_bDeleting = true;
        item->DeleteAllChildren(recursive);
        item->Detach();
        if (item == m_pRoot)
            m_pRoot = nullptr;
        delete item;
        return true;
    }

private:
    Item* m_pRoot;
};

#endif
