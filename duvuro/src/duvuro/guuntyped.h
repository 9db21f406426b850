// The untyped containers of the exported interface, older than the typed
// templates: GuArray, a growable array of untyped pointers that remembers the
// comparison it was last sorted with, and GuList, a doubly linked list of
// untyped pointers whose items are pooled in blocks. Both hold pointers only
// and never own what the pointers point to.
#ifndef DUVURO_GUUNTYPED_H
#define DUVURO_GUUNTYPED_H

#include "duvuro/gutypes.h"

class GuList;

namespace duvuro {
namespace detail {
// The block records a list holds (its tests count them).
int ListBlockCount(const GuList& list);
} // namespace detail
} // namespace duvuro

// Indexes are signed 32-bit and, unless an operation says otherwise, are not
// checked: callers keep them below the count.
//
// The array remembers the comparison it was last sorted with. Sorted by the
// address order (sort(nullptr) or sort(CmpPtr)), getIndex, remove and
// replaceElement find items by halving:
//
//   GuArray a;          // items 30, 10, 20 (as pointer values)
//   a.sort(nullptr);    // 10, 20, 30, getSort() == CmpPtr
//   a.getIndex(p20);    // 1, by halving
//   a.add(p15);         // 10, 20, 30, 15, the order forgotten
//   a.getIndex(p15);    // 3, by a linear search
//
// Sorted by any other comparison the items are in no address order, and
// those three search from the front.
class DUVURO_API GuArray {
public:
    typedef int (*CompareFunc)(void*, void*);

    // size null items (setSize(size, 0)).
    explicit GuArray(int size = 0);
    GuArray(const GuArray& other);
    // Growth step 10, then the list's data in list order.
    explicit GuArray(const GuList& list);
    virtual ~GuArray();

    GuArray& operator=(const GuArray& other);
    GuArray& operator=(const GuList& list);
    // Appends the other's items (this array's own items too: a += a doubles it).
    GuArray& operator+=(const GuArray& other);
    GuArray& operator+=(const GuList& list);
    // Equal counts, and every item of each is found in the other.
    bool operator==(const GuArray& other) const;

    // The address order: -1, 0 or 1 as a lies below, at or above b.
    static int CmpPtr(void* a, void* b);

    // A positive step becomes the growth step first. 0 frees the items;
    // otherwise the count becomes n, new slots null. Growth beyond the
    // capacity takes at least the growth step (automatic: count / 8, 4 to
    // 1024): an array of 40 full slots grows to 45. False, the array
    // unchanged, when n is negative or the storage cannot be had.
    bool setSize(int n, int step = 0);
    // Appends; the new item's index, or -1 when the array cannot grow.
    int add(void* p);
    int Add(void* p) { return add(p); }
    // Appends n pointers (they may be this array's own); count - 1 after,
    // or -1.
    int add(int n, void** p);
    // n copies of data at index, later items moved up; an index at or past
    // the count first extends the array to index + n with null slots. False
    // for a negative index or n, or when the array cannot grow.
    bool insertAt(int index, void* data, int n = 1);
    // False for a negative index or n, or a run past the count.
    bool removeAt(int index, int n = 1);
    void removeLast();
    // Removes every item equal to p; false for an empty array or an absent p.
    bool remove(void* const& p);
    // remove() for each item of other; true when at least one was removed.
    bool remove(const GuArray& other);
    // False for an empty array or an absent p. When q is already present
    // every p is removed, otherwise every p becomes q (the sort order is
    // then forgotten); replacing p by p changes nothing.
    bool replaceElement(void* const& p, void* const& q);
    // The index of the first p, or -1; lo and hi (both included, hi cut to
    // count - 1) bound the search.
    int getIndex(void* const& p) const;
    int getIndex(void* const& p, int lo, int hi) const;
    int search(void* const& p) const { return getIndex(p); }
    // Halving search by cmp(key, item): 0 found, negative lower, positive
    // higher. -1 when absent or cmp is null.
    int search(CompareFunc cmp, void* key) const;
    int search(CompareFunc cmp, void* key, int lo, int hi) const;
    // On 10, 20, 30 by value: key 20 gives 1, key 25 gives 2, key 35 gives
    // -1 (the first greater lies past the end).
    int searchFirstAfter(CompareFunc cmp, void* key) const;
    // On 10, 20, 30 by value: key 25 gives 1, key 5 gives -1.
    int searchLastBefore(CompareFunc cmp, void* key) const;
    // Shell's method, gaps count / 2, count / 4, ..., 1 (not stable: of
    // items that compare equal the later may come first). A null cmp is
    // CmpPtr. Nothing happens below two items or when cmp is the order
    // already recorded. The companion takes every exchange too (and forgets
    // its own order); a companion shorter than this array leaves both as
    // they are.
    void sort(CompareFunc cmp);
    void sort(CompareFunc cmp, GuArray& companion);
    // Drops repeated items; the number dropped. Sorted (first, when asked,
    // by cmp or the order already recorded), an item is dropped when the
    // recorded order finds it equal to the item before it; unsorted, every
    // later item equal to an earlier kept one (cmp(a, b) == 0, or the same
    // pointer for a null cmp) is dropped and the kept ones keep their order.
    int removeDuplicates(CompareFunc cmp, bool sortFirst);
    // The same (sorting first by cmp or CmpPtr); removed is emptied, then
    // receives every dropped item, so that a caller can release them.
    int removeDuplicates(CompareFunc cmp, GuArray& removed, bool sortFirst);
    // Growth step, sort order and items of the other; the list's data in
    // order; the n pointers. False, the array unchanged, when it cannot grow.
    bool Copy(const GuArray& other);
    bool Copy(const GuList& list);
    bool Copy(int n, void** p);
    // The capacity cut to a positive count; false when that fails.
    bool freeExtra();

    void* getAt(int index) const { return m_ppItems[index]; }
    void* GetAt(int index) const { return m_ppItems[index]; }
    void* operator[](int index) const { return m_ppItems[index]; }
    void setAt(int index, void* p)
    {
        m_ppItems[index] = p;
        m_pSort = nullptr;
    }
    // The slot itself: the sort order is forgotten.
    void*& elementAt(int index)
    {
        m_pSort = nullptr;
        return m_ppItems[index];
    }
    int count() const { return m_nCount; }
    int GetSize() const { return m_nCount; }
    // The capacity.
    int size() const { return m_nMaxSize; }
    // Unchecked: n must not exceed the capacity.
    void setCount(int n) { m_nCount = n; }
    int increment() const { return m_nGrowBy; }
    void** internalArray() const { return m_ppItems; }
    CompareFunc getSort() const { return m_pSort; }
    // Records an order without sorting: the caller vouches for it.
    void setSort(CompareFunc cmp) { m_pSort = cmp; }
    void RemoveAll() { setSize(0); }
    void clearAll() { setSize(0); }

private:
    bool AddressOrdered() const;
    int FirstAtOrAbove(void* p, int lo, int hi) const;
    int Deduplicate(CompareFunc cmp, GuArray* removed);
    bool InStorage(void* const* p) const;

    void** m_ppItems = nullptr;
    int m_nCount = 0;
    int m_nMaxSize = 0;
    int m_nGrowBy = 0; // 0 = the automatic step
    CompareFunc m_pSort = nullptr;
};

// A position is an item's address, null meaning none. Items come from blocks
// of the block size, kept until RemoveAll; removed items wait in a free chain
// for the next insertion. A list made from an empty array (block size 0), or
// given a block size below 1, makes blocks of 10 items.
class DUVURO_API GuList {
public:
    struct GuItem {
        GuItem* prev;
        GuItem* next;
        void* data;
    };

    explicit GuList(int blockSize = 10);
    // The same block size, the other's data in order.
    GuList(const GuList& other);
    // Block size = the array's count, its items in order.
    explicit GuList(const GuArray& array);
    ~GuList();
    // The other's data in order; the block size stays.
    GuList& operator=(const GuList& other);

    // The new item's position, or null (the list unchanged) when no block
    // can be had.
    void* AddHead(void* data);
    void* AddTail(void* data);
    // The other's data in its order, before the head or after the tail; the
    // list itself may be given (a, b gives a, b, a, b).
    void AddHead(const GuList& other);
    void AddTail(const GuList& other);
    // A null position appends (InsertAfter) or prepends (InsertBefore).
    void* InsertAfter(void* position, void* data);
    void* InsertBefore(void* position, void* data);
    // The first item holding data, or null.
    void* Find(void* data) const;
    // A null position is ignored.
    void RemoveAt(void* position);
    // The data removed; null, the list alone, when it is empty.
    void* RemoveHead();
    void* RemoveTail();
    // Frees every block.
    void RemoveAll();

    void* GetHeadPosition() const { return m_pHead; }
    void* GetTailPosition() const { return m_pTail; }
    // The data at position, which then moves to the next (previous) item;
    // null, the position left, for a null position.
    void* GetNext(void*& position) const;
    void* GetPrev(void*& position) const;
    void* GetAt(void* position) const { return static_cast<GuItem*>(position)->data; }
    void SetAt(void* position, void* data) { static_cast<GuItem*>(position)->data = data; }
    // Null for an empty list.
    void* GetHead() const { return m_pHead ? m_pHead->data : nullptr; }
    void* GetTail() const { return m_pTail ? m_pTail->data : nullptr; }
    int GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    // The block size of blocks made from now on.
    void SetAllocSize(int blockSize) { m_nBlockSize = blockSize; }

private:
    struct Block {
        Block* next; // the block's items follow the record
    };
    friend int duvuro::detail::ListBlockCount(const GuList& list);

    GuItem* NewItem(GuItem* prev, GuItem* next, void* data);
    void FreeItem(GuItem* item);

    GuItem* m_pHead = nullptr;
    GuItem* m_pTail = nullptr;
    int m_nCount = 0;
    GuItem* m_pFree = nullptr;
    Block* m_pBlocks = nullptr;
    int m_nBlockSize;
};

#endif
