// Doubly linked lists: GuTList over an allocator policy with its cursor
// GuTListIterator, and GuListTempl over the platform heap.
#ifndef DUVURO_GULIST_H
#define DUVURO_GULIST_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "duvuro/gutypes.h"

namespace duvuro {
namespace detail {

// The default list order reads every element as an unsigned 64-bit number,
// so a pointer with the high bit set orders above a small one.
template <class T>
uint64_t ListOrderKey(const T& v)
{
    if constexpr (std::is_pointer<T>::value)
        return uint64_t(reinterpret_cast<uintptr_t>(v));
    else if constexpr (std::is_enum<T>::value)
        return uint64_t(static_cast<typename std::underlying_type<T>::type>(v));
    else
        return uint64_t(v);
}

template <class T>
int ListDefaultCompare(const T& a, const T& b)
{
    if constexpr (std::is_pointer<T>::value || std::is_integral<T>::value || std::is_enum<T>::value) {
        uint64_t x = ListOrderKey(a), y = ListOrderKey(b);
        return x == y ? 0 : (x < y ? -1 : 1);
    } else {
        return a == b ? 0 : (a < b ? -1 : 1);
    }
}

} // namespace detail
} // namespace duvuro

// ---- GuTList -----------------------------------------------------------------------------

// Values are held by copy; what a pointer value points to is never owned.
// Callers walk the nodes from GetHead() along next (or from GetTail() along
// prev).
template <class T, class Alloc>
class GuTList {
public:
    struct Node {
        T data;
        Node* prev;
        Node* next;
    };
    typedef int (*CompareFunc)(T a, T b, void* userData);

    GuTList() = default;
    GuTList(const GuTList&) = delete;
    GuTList& operator=(const GuTList&) = delete;
    virtual ~GuTList() { RemoveAll(); }

    // False, with the list unchanged, when the node cannot be allocated.
    virtual bool AddTail(T value)
    {
        void* block = Alloc::AllocateBytes(sizeof(Node));
        if (!block)
            return false;
        Node* node = new (block) Node{value, m_pTail, nullptr};
        if (m_pTail)
            m_pTail->next = node;
        else
            m_pHead = node;
        m_pTail = node;
        ++m_nCount;
        return true;
    }

    // The compare function's order when one is set, else the unsigned order.
    virtual int Compare(T a, T b)
    {
        if (m_pfnCompare)
            return m_pfnCompare(a, b, m_pUserData);
        return duvuro::detail::ListDefaultCompare(a, b);
    }

    // Unlinks the first node whose value compares equal; false when none does.
    bool Remove(T value)
    {
        for (Node* node = m_pHead; node; node = node->next)
            if (Compare(node->data, value) == 0) {
                RemoveNode(node);
                return true;
            }
        return false;
    }

    // Unlinks and frees a node of this list.
    void RemoveNode(Node* node)
    {
        if (!node)
            return;
        (node->prev ? node->prev->next : m_pHead) = node->next;
        (node->next ? node->next->prev : m_pTail) = node->prev;
        --m_nCount;
        FreeNode(node);
    }

    // Frees every node; the values are not touched.
    void RemoveAll()
    {
        Node* node = m_pHead;
        while (node) {
            Node* next = node->next;
            FreeNode(node);
            node = next;
        }
        m_pHead = m_pTail = nullptr;
        m_nCount = 0;
    }

    // Forgets every node without freeing it, for an owner that frees all of
    // Alloc's storage at once.
    void Abandon()
    {
        m_pHead = m_pTail = nullptr;
        m_nCount = 0;
    }

    void SetCompareFunction(CompareFunc compare, void* userData = nullptr)
    {
        m_pfnCompare = compare;
        m_pUserData = userData;
    }
    CompareFunc GetCompareFunction() const { return m_pfnCompare; }
    void* GetUserData() const { return m_pUserData; }

    Node* GetHead() { return m_pHead; }
    const Node* GetHead() const { return m_pHead; }
    Node* GetTail() { return m_pTail; }
    const Node* GetTail() const { return m_pTail; }
    uint64_t GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }

private:
    static void FreeNode(Node* node)
    {
        node->~Node();
        Alloc::DeallocateBytes(node);
    }

    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    uint64_t m_nCount = 0;
    CompareFunc m_pfnCompare = nullptr;
    void* m_pUserData = nullptr; // borrowed; handed to the compare function
};

// A cursor over a GuTList (borrowed). Loops advance it with MoveNext until
// GetCurrent() is null.
template <class T, class Alloc>
class GuTListIterator {
public:
    typedef GuTList<T, Alloc> List;
    typedef typename List::Node Node;

    explicit GuTListIterator(List* list = nullptr) : m_pCurrent(list ? list->GetHead() : nullptr), m_pList(list) {}
    virtual ~GuTListIterator()
    {
        m_pCurrent = m_pPrevious = nullptr;
        m_pList = nullptr;
    }

    // False for a negative index or one not below the count.
    virtual bool Seek(int index)
    {
        if (!m_pList || index < 0 || uint64_t(index) >= m_pList->GetCount())
            return false;
        Node* node = m_pList->GetHead();
        for (int i = 0; i < index; ++i)
            node = node->next;
        m_pCurrent = node;
        m_pPrevious = node->prev;
        return true;
    }

    // Positions on the first node that the list's Compare finds equal to
    // value; false, the cursor unchanged, when none does.
    virtual bool Find(T value)
    {
        if (!m_pList)
            return false;
        for (Node* node = m_pList->GetHead(); node; node = node->next)
            if (m_pList->Compare(node->data, value) == 0) {
                m_pCurrent = node;
                m_pPrevious = node->prev;
                return true;
            }
        return false;
    }

    void MoveNext()
    {
        m_pPrevious = m_pCurrent;
        if (m_pCurrent)
            m_pCurrent = m_pCurrent->next;
    }
    // Back on the list's head.
    void Reset()
    {
        m_pCurrent = m_pList ? m_pList->GetHead() : nullptr;
        m_pPrevious = nullptr;
    }

    Node* GetCurrent() const { return m_pCurrent; }
    Node* GetPrevious() const { return m_pPrevious; }
    List* GetList() const { return m_pList; }
    // The current node's value; only while GetCurrent() is not null.
    T& GetValue() const { return m_pCurrent->data; }

private:
    Node* m_pCurrent = nullptr;
    Node* m_pPrevious = nullptr;
    List* m_pList = nullptr;
};

// ---- GuListTempl -------------------------------------------------------------------------

// Nodes from the platform heap; positions are node pointers, null meaning
// none.
template <class T>
class GuListTempl {
public:
    struct Node {
        Node* prev;
        Node* next;
        T data;
    };

    GuListTempl() = default;
    GuListTempl(const GuListTempl& other) { Copy(other); }
    GuListTempl& operator=(const GuListTempl& other)
    {
        Copy(other);
        return *this;
    }
    virtual ~GuListTempl() { RemoveAll(); }

    // The new node, or null when it cannot be allocated.
    Node* AddTail(const T& value) { return Link(value, m_pTail, nullptr); }
    Node* AddHead(const T& value) { return Link(value, nullptr, m_pHead); }

    // Just before node; a null node appends.
    Node* InsertBefore(const T& value, Node* node)
    {
        if (!node)
            return AddTail(value);
        return Link(value, node->prev, node);
    }
    // Just after node; a null node appends.
    Node* InsertAfter(const T& value, Node* node)
    {
        if (!node)
            return AddTail(value);
        return Link(value, node, node->next);
    }

    // Unlinks and frees a node of this list; null is ignored.
    void RemoveAt(Node* node)
    {
        if (!node)
            return;
        (node->prev ? node->prev->next : m_pHead) = node->next;
        (node->next ? node->next->prev : m_pTail) = node->prev;
        --m_nCount;
        delete node;
    }

    // The first node holding value, or null.
    Node* Find(const T& value) const
    {
        for (Node* node = m_pHead; node; node = node->next)
            if (node->data == value)
                return node;
        return nullptr;
    }

    // This list becomes the other's values in order; a value whose node
    // cannot be allocated is skipped. Copying a list onto itself keeps it.
    bool Copy(const GuListTempl& other)
    {
        if (this == &other)
            return true;
        RemoveAll();
        for (const Node* node = other.m_pHead; node; node = node->next)
            AddTail(node->data);
        return true;
    }

    void RemoveAll()
    {
        Node* node = m_pHead;
        while (node) {
            Node* next = node->next;
            delete node;
            node = next;
        }
        m_pHead = m_pTail = nullptr;
        m_nCount = 0;
    }

    Node* GetHead() const { return m_pHead; }
    Node* GetTail() const { return m_pTail; }
    uint64_t GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }

private:
    Node* Link(const T& value, Node* prev, Node* next)
    {
        Node* node = new (std::nothrow) Node{prev, next, value};
        if (!node)
            return nullptr;
        (prev ? prev->next : m_pHead) = node;
        (next ? next->prev : m_pTail) = node;
        ++m_nCount;
        return node;
    }

    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    uint64_t m_nCount = 0;
};

#endif
