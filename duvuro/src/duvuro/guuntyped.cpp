// GuArray and GuList: the untyped pointer array and the pooled pointer list.
#include "duvuro/guuntyped.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

#include "duvuro/gumem.h"

namespace {

// The block size of a list that was given none it can use.
const int kDefaultBlockSize = 10;

// Addresses are compared as unsigned integers because the built-in < on pointers into different
// blocks has no specified result.
inline uintptr_t Address(void* p) { return reinterpret_cast<uintptr_t>(p); }

// Bisects items[lo..hi], sorted by cmp, for key: its index when found, else
// -1 with lo and hi left where the search ended (lo the first item after
// key, hi the last before it).
int Bisect(void* const* items, GuArray::CompareFunc cmp, void* key, int& lo, int& hi)
{
    // On 10, 20, 30 with key 25, mid 1 holds 20 and moves lo to 2, then mid 2 holds 30 and moves
    // hi to 1. The search ends with lo = 2 and hi = 1, the two neighbours of the gap where 25
    // would go. When several items equal the key, whichever one a midpoint meets first is
    // returned.
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int r = cmp(key, items[mid]);
        if (r == 0)
            return mid;
        if (r < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

} // namespace

// ---- GuArray ---------------------------------------------------------------------------------

GuArray::GuArray(int size) { setSize(size, 0); }

// A constructor has no result to report, so when the storage cannot be had the new array simply
// stays empty. A caller that must know compares the counts, as operator== does.
GuArray::GuArray(const GuArray& other) { Copy(other); }

// Copy from a list leaves the growth step alone, so the 10 set here survives it.
GuArray::GuArray(const GuList& list) : m_nGrowBy(10) { Copy(list); }

GuArray::~GuArray() { GuMemFree(m_ppItems); }

GuArray& GuArray::operator=(const GuArray& other)
{
    Copy(other);
    return *this;
}

GuArray& GuArray::operator=(const GuList& list)
{
    Copy(list);
    return *this;
}

// The difference of two addresses does not fit 32 bits once they lie 2 GiB
// apart (a heap block and a mapped one do), so the order is the comparison
// of the addresses themselves.
int GuArray::CmpPtr(void* a, void* b)
{
    const uintptr_t x = Address(a), y = Address(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Every change of capacity except freeExtra's goes through here. The growth step is kept even when
// the resize itself then fails.
bool GuArray::setSize(int n, int step)
{
    if (step > 0)
        m_nGrowBy = step;
    if (n < 0)
        return false;
    // Zero is the one size that gives the storage back; shrinking to a positive n only lowers the
    // count and keeps the capacity. The growth step outlives both.
    if (n == 0) {
        GuMemFree(m_ppItems);
        m_ppItems = nullptr;
        m_nCount = m_nMaxSize = 0;
        m_pSort = nullptr;
        return true;
    }
    // The first allocation takes exactly n slots, and the growth step plays no part until a later
    // call needs more.
    if (!m_ppItems) {
        void** items = static_cast<void**>(GuMemCalloc(uint64_t(n) * sizeof(void*)));
        if (!items)
            return false;
        m_ppItems = items;
        m_nMaxSize = n;
    } else if (n > m_nMaxSize) {
        // With step 10, adding items one at a time gives capacities 1, 10, 20, 30: the step less
        // one is used at capacity 1 so that later sizes fall on multiples of the step. In
        // automatic mode, 8 full slots grow by max(8 / 8, 4) = 4 to 12.
        int64_t grow;
        if (m_nGrowBy > 0)
            grow = (m_nMaxSize == 1 && m_nGrowBy > 1) ? m_nGrowBy - 1 : m_nGrowBy;
        else
            grow = std::min(std::max(m_nCount / 8, 4), 1024);
        // The sum is taken in 64 bits because capacity plus step can pass INT_MAX; it is then cut
        // to what m_nMaxSize can hold. A request larger than one step gets exactly n.
        int64_t capacity = std::max<int64_t>(n, int64_t(m_nMaxSize) + grow);
        capacity = std::min<int64_t>(capacity, INT_MAX);
        // The result is held in a local until it is checked, so a failed call leaves m_ppItems and
        // m_nMaxSize as they were.
        void** items = static_cast<void**>(GuMemRealloc(m_ppItems, uint64_t(capacity) * sizeof(void*)));
        if (!items)
            return false;
        std::fill(items + m_nMaxSize, items + capacity, nullptr);
        m_ppItems = items;
        m_nMaxSize = int(capacity);
    }
    // Slots past the count may still hold pointers left by an earlier shrink or removal, so they
    // are nulled again even when the capacity did not change.
    if (n > m_nCount) {
        std::fill(m_ppItems + m_nCount, m_ppItems + n, nullptr);
        // Null items at the end would break an order that was recorded.
        m_pSort = nullptr;
    }
    // A shorter count needs no change to m_pSort, since the front part of a sorted array is still
    // sorted.
    m_nCount = n;
    return true;
}

int GuArray::add(void* p)
{
    // INT_MAX is tested first because m_nCount + 1 would overflow. On success setSize has already
    // raised the count, so the new slot is the last one.
    if (m_nCount == INT_MAX || !setSize(m_nCount + 1))
        return -1;
    m_ppItems[m_nCount - 1] = p;
    m_pSort = nullptr;
    return m_nCount - 1;
}

bool GuArray::InStorage(void* const* p) const
{
    // std::less gives a total order even for pointers into unrelated blocks, which the plain
    // operators do not promise. The range tested is the capacity, not just the count.
    std::less<void* const*> below;
    return m_ppItems && !below(p, m_ppItems) && below(p, m_ppItems + m_nMaxSize);
}

int GuArray::add(int n, void** p)
{
    if (n < 0 || (n > 0 && !p) || int64_t(m_nCount) + n > INT_MAX)
        return -1;
    // An empty run changes nothing and still returns count - 1, which is -1 for an empty array.
    if (n == 0)
        return m_nCount - 1;
    // Growth moves this array's own items: read them where they are after it.
    const bool own = InStorage(p);
    const ptrdiff_t offset = own ? p - m_ppItems : 0;
    const int old = m_nCount;
    if (!setSize(old + n))
        return -1;
    std::memmove(m_ppItems + old, own ? m_ppItems + offset : p, size_t(n) * sizeof(void*));
    m_pSort = nullptr;
    return m_nCount - 1;
}

bool GuArray::insertAt(int index, void* data, int n)
{
    if (index < 0 || n < 0)
        return false;
    if (n == 0)
        return true;
    // With 3 items, index 5 and n 2, the size becomes 7: slots 3 and 4 stay null and slots 5 and 6
    // receive data.
    if (index >= m_nCount) {
        if (int64_t(index) + n > INT_MAX || !setSize(index + n))
            return false;
    } else {
        const int old = m_nCount;
        if (int64_t(old) + n > INT_MAX || !setSize(old + n))
            return false;
        // With 5 items, index 1 and n 2, the four items from slot 1 move to slot 3. The ranges
        // overlap, hence memmove, and old is the count before setSize raised it.
        std::memmove(m_ppItems + index + n, m_ppItems + index, size_t(old - index) * sizeof(void*));
    }
    std::fill(m_ppItems + index, m_ppItems + index + n, data);
    m_pSort = nullptr;
    return true;
}

bool GuArray::removeAt(int index, int n)
{
    // The sum is widened to 64 bits so that a large index and n cannot wrap round and pass the
    // test.
    if (index < 0 || n < 0 || int64_t(index) + n > m_nCount)
        return false;
    if (n == 0)
        return true;
    // Closing the gap keeps the remaining items in their relative order, so a recorded sort order
    // stays valid and m_pSort is left alone. The capacity does not shrink.
    std::memmove(m_ppItems + index, m_ppItems + index + n, size_t(m_nCount - index - n) * sizeof(void*));
    m_nCount -= n;
    return true;
}

void GuArray::removeLast()
{
    if (m_nCount > 0)
        --m_nCount;
}

// Only the address order (CmpPtr's) puts equal pointers side by side in
// ascending address order; under any other comparison they may lie anywhere.
bool GuArray::AddressOrdered() const { return m_pSort == &GuArray::CmpPtr; }

// The first index in lo..hi whose address is not below p's (hi + 1 when none).
int GuArray::FirstAtOrAbove(void* p, int lo, int hi) const
{
    // The range lo..hi must already be in address order. On addresses 10, 20, 30, key 25 gives
    // index 2 and key 35 gives 3, one past hi, so callers test the result before reading that
    // slot.
    const uintptr_t key = Address(p);
    int first = lo, last = hi + 1;
    while (first < last) {
        const int mid = first + (last - first) / 2;
        if (Address(m_ppItems[mid]) < key)
            first = mid + 1;
        else
            last = mid;
    }
    return first;
}

bool GuArray::remove(void* const& p)
{
    if (m_nCount == 0)
        return false;
    const void* value = p; // p may be a slot of this array
    if (AddressOrdered()) {
        // In address order all copies of p form one run, so its start is found by halving and the
        // whole run goes in a single move.
        const int first = FirstAtOrAbove(p, 0, m_nCount - 1);
        int last = first;
        while (last < m_nCount && m_ppItems[last] == value)
            ++last;
        if (last == first)
            return false;
        return removeAt(first, last - first);
    }
    // Kept items slide down over the removed ones in one pass. Their relative order does not
    // change, so an order recorded under another comparison still holds.
    int kept = 0;
    for (int i = 0; i < m_nCount; ++i)
        if (m_ppItems[i] != value)
            m_ppItems[kept++] = m_ppItems[i];
    if (kept == m_nCount)
        return false;
    m_nCount = kept;
    return true;
}

bool GuArray::remove(const GuArray& other)
{
    // The loop below walks other while remove shrinks this array, which cannot work when the two
    // are the same; here the result is simply an empty array that keeps its capacity.
    if (&other == this) {
        const bool any = m_nCount > 0;
        m_nCount = 0;
        return any;
    }
    bool any = false;
    // The call stands to the left of || so that it runs for every item, even after one has been
    // removed.
    for (int i = 0; i < other.m_nCount; ++i)
        any = remove(other.m_ppItems[i]) || any;
    return any;
}

bool GuArray::replaceElement(void* const& p, void* const& q)
{
    // Both arguments are references and may name slots of this array that the code below
    // overwrites, so their values are taken first.
    void* const from = p;
    void* const to = q;
    if (m_nCount == 0 || getIndex(from) < 0)
        return false;
    // Replacing p by itself would otherwise find p present and remove it.
    if (from == to)
        return true;
    // Since q is already present, dropping p is enough; writing q over p would add another copy of
    // it.
    if (getIndex(to) >= 0)
        return remove(from);
    for (int i = 0; i < m_nCount; ++i)
        if (m_ppItems[i] == from)
            m_ppItems[i] = to;
    m_pSort = nullptr;
    return true;
}

int GuArray::getIndex(void* const& p) const { return getIndex(p, 0, m_nCount - 1); }

int GuArray::getIndex(void* const& p, int lo, int hi) const
{
    lo = std::max(lo, 0);
    hi = std::min(hi, m_nCount - 1);
    if (lo > hi)
        return -1;
    if (AddressOrdered()) {
        // FirstAtOrAbove lands on the lowest matching index, so both branches give the same answer
        // when p occurs more than once. The i <= hi test must come before the slot is read.
        const int i = FirstAtOrAbove(p, lo, hi);
        return i <= hi && m_ppItems[i] == p ? i : -1;
    }
    for (int i = lo; i <= hi; ++i)
        if (m_ppItems[i] == p)
            return i;
    return -1;
}

int GuArray::search(CompareFunc cmp, void* key) const { return search(cmp, key, 0, m_nCount - 1); }

int GuArray::search(CompareFunc cmp, void* key, int lo, int hi) const
{
    if (!cmp)
        return -1;
    // The items must already be in cmp's order; m_pSort is not consulted. On an empty array hi
    // becomes -1, so no item is read.
    lo = std::max(lo, 0);
    hi = std::min(hi, m_nCount - 1);
    return Bisect(m_ppItems, cmp, key, lo, hi);
}

int GuArray::searchFirstAfter(CompareFunc cmp, void* key) const
{
    if (!cmp || m_nCount == 0)
        return -1;
    int lo = 0, hi = m_nCount - 1;
    const int found = Bisect(m_ppItems, cmp, key, lo, hi);
    if (found >= 0)
        return found;
    // An equal item counts as the answer and was returned above. Otherwise lo is the first greater
    // item, or the count when every item is below the key.
    return lo < m_nCount ? lo : -1;
}

int GuArray::searchLastBefore(CompareFunc cmp, void* key) const
{
    if (!cmp)
        return -1;
    int lo = 0, hi = m_nCount - 1;
    const int found = Bisect(m_ppItems, cmp, key, lo, hi);
    if (found >= 0)
        return found;
    // No range test is needed: hi has dropped to -1 when every item is above the key, and it
    // starts at -1 on an empty array.
    return hi;
}

void GuArray::sort(CompareFunc cmp)
{
    if (!cmp)
        cmp = &GuArray::CmpPtr;
    // The early return trusts the recorded order, so code that changes items in a way that could
    // break the order must clear m_pSort. With fewer than two items no order is recorded.
    if (m_nCount < 2 || cmp == m_pSort)
        return;
    m_pSort = cmp;
    const int n = m_nCount;
    void** a = m_ppItems;
    // Each pass is an insertion sort over items gap apart, and the last, with gap 1, leaves the
    // array fully sorted. On 30, 10, 20 the only gap is 1: 30 and 10 change places, then 30 and
    // 20, giving 10, 20, 30.
    for (int gap = n / 2; gap > 0; gap /= 2)
        for (int i = gap; i < n; ++i)
            for (int j = i; j >= gap && cmp(a[j - gap], a[j]) > 0; j -= gap)
                std::swap(a[j - gap], a[j]);
}

void GuArray::sort(CompareFunc cmp, GuArray& companion)
{
    // Each exchange made twice in the same array would undo itself.
    if (&companion == this) {
        sort(cmp);
        return;
    }
    if (!cmp)
        cmp = &GuArray::CmpPtr;
    // If this array is already recorded as sorted by cmp, neither array moves. Companion items
    // past this array's count keep their places.
    if (m_nCount < 2 || cmp == m_pSort || companion.m_nCount < m_nCount)
        return;
    m_pSort = cmp;
    companion.m_pSort = nullptr;
    const int n = m_nCount;
    void** a = m_ppItems;
    void** c = companion.m_ppItems;
    for (int gap = n / 2; gap > 0; gap /= 2)
        for (int i = gap; i < n; ++i)
            for (int j = i; j >= gap && cmp(a[j - gap], a[j]) > 0; j -= gap) {
                std::swap(a[j - gap], a[j]);
                std::swap(c[j - gap], c[j]);
            }
}

// The pass of both removeDuplicates forms once any sorting is done. Every
// dropped item goes to removed when one is given; an item that removed
// cannot take stays here, so that none is lost.
int GuArray::Deduplicate(CompareFunc cmp, GuArray* removed)
{
    const int before = m_nCount;
    // A recorded order takes precedence over cmp here. Reading item 0 relies on both callers
    // having returned already for fewer than two items.
    if (m_pSort) {
        // Each item is compared with the one that preceded it before the pass.
        void* previous = m_ppItems[0];
        int kept = 1;
        for (int k = 1; k < m_nCount; ++k) {
            void* item = m_ppItems[k];
            // The add is reached only for an item equal to its predecessor, so unique items never
            // land in removed. On 10, 10, 20 the second 10 is dropped, the array becomes 10, 20
            // and the result is 1.
            if (m_pSort(previous, item) != 0 || (removed && removed->add(item) < 0))
                m_ppItems[kept++] = item;
            previous = item;
        }
        m_nCount = kept;
    } else {
        // The inner loop runs from the end so that removeAt shifts only items already compared
        // with item i. Repeats of one item therefore reach removed last first: for A, B, A, A the
        // one at index 3 goes before the one at index 2.
        for (int i = 0; i < m_nCount; ++i)
            for (int j = m_nCount - 1; j > i; --j) {
                const bool equal = cmp ? cmp(m_ppItems[i], m_ppItems[j]) == 0 : m_ppItems[i] == m_ppItems[j];
                if (!equal || (removed && removed->add(m_ppItems[j]) < 0))
                    continue;
                removeAt(j, 1);
            }
    }
    return before - m_nCount;
}

int GuArray::removeDuplicates(CompareFunc cmp, bool sortFirst)
{
    if (m_nCount < 2)
        return 0;
    // With no cmp the recorded order is used again, so sort has nothing to do; with neither, sort
    // falls back to the address order.
    if (sortFirst)
        sort(cmp ? cmp : m_pSort);
    return Deduplicate(cmp, nullptr);
}

int GuArray::removeDuplicates(CompareFunc cmp, GuArray& removed, bool sortFirst)
{
    // Emptying removed below would wipe the items themselves if it were this array, so that case
    // takes the form that collects nothing.
    if (&removed == this)
        return removeDuplicates(cmp, sortFirst);
    removed.setSize(0);
    if (m_nCount < 2)
        return 0;
    if (sortFirst)
        sort(cmp);
    return Deduplicate(cmp, &removed);
}

bool GuArray::Copy(const GuArray& other)
{
    if (&other == this)
        return true;
    // The resize uses this array's own growth step; the step and sort order of the other are taken
    // only after it succeeds, so a failure leaves both untouched.
    if (!setSize(other.m_nCount))
        return false;
    // With no items either pointer may be null, which memcpy does not accept even for zero bytes.
    if (m_nCount > 0)
        std::memcpy(m_ppItems, other.m_ppItems, size_t(m_nCount) * sizeof(void*));
    m_nGrowBy = other.m_nGrowBy;
    m_pSort = other.m_pSort;
    return true;
}

bool GuArray::Copy(const GuList& list)
{
    // The size is set to the list's count before the walk, so each item visited has a slot
    // waiting.
    if (!setSize(list.GetCount()))
        return false;
    int i = 0;
    for (void* pos = list.GetHeadPosition(); pos;)
        m_ppItems[i++] = list.GetNext(pos);
    m_pSort = nullptr;
    return true;
}

bool GuArray::Copy(int n, void** p)
{
    if (n < 0 || (n > 0 && !p))
        return false;
    // The source may lie in this array's own storage, which setSize can move, so its offset is
    // kept and applied to the new address.
    const bool own = InStorage(p);
    const ptrdiff_t offset = own ? p - m_ppItems : 0;
    if (!setSize(n))
        return false;
    if (n > 0)
        std::memmove(m_ppItems, own ? m_ppItems + offset : p, size_t(n) * sizeof(void*));
    m_pSort = nullptr;
    return true;
}

GuArray& GuArray::operator+=(const GuArray& other)
{
    // Taken first: when other is this array its count grows below.
    const int n = other.m_nCount;
    const int old = m_nCount;
    // The append is all or nothing: past INT_MAX, or when storage cannot be had, the array stays
    // as it was.
    if (n > 0 && int64_t(old) + n <= INT_MAX && setSize(old + n)) {
        // other.m_ppItems is read after setSize, so when other is this array it already gives the
        // new address.
        std::memmove(m_ppItems + old, other.m_ppItems, size_t(n) * sizeof(void*));
        m_pSort = nullptr;
    }
    return *this;
}

GuArray& GuArray::operator+=(const GuList& list)
{
    const int old = m_nCount;
    if (list.GetCount() > 0 && int64_t(old) + list.GetCount() <= INT_MAX && setSize(old + list.GetCount())) {
        int i = old;
        for (void* pos = list.GetHeadPosition(); pos;)
            m_ppItems[i++] = list.GetNext(pos);
        m_pSort = nullptr;
    }
    return *this;
}

// Each array with every item of the other removed is empty exactly when both
// hold the same distinct pointers; that is compared on sorted copies.
bool GuArray::operator==(const GuArray& other) const
{
    // Repeats weigh only through the total: 1, 1, 2 equals 1, 2, 2, since the counts match and
    // both reduce to 1, 2.
    if (m_nCount != other.m_nCount)
        return false;
    GuArray a(*this), b(other);
    // The copy constructor cannot report failure, so a count that differs from the original shows
    // that a copy could not be made.
    if (a.m_nCount != m_nCount || b.m_nCount != m_nCount)
        return false;
    // Sorted for certain: an order recorded by setSort is only vouched for.
    a.m_pSort = b.m_pSort = nullptr;
    a.sort(nullptr);
    b.sort(nullptr);
    a.removeDuplicates(nullptr, false);
    b.removeDuplicates(nullptr, false);
    return a.m_nCount == b.m_nCount &&
           (a.m_nCount == 0 || std::memcmp(a.m_ppItems, b.m_ppItems, size_t(a.m_nCount) * sizeof(void*)) == 0);
}

bool GuArray::freeExtra()
{
    // An empty array keeps its storage here and still reports success; setSize(0) is what releases
    // it.
    if (m_nCount <= 0 || m_nCount >= m_nMaxSize)
        return true;
    void** items = static_cast<void**>(GuMemRealloc(m_ppItems, uint64_t(m_nCount) * sizeof(void*)));
    if (!items)
        return false;
    m_ppItems = items;
    m_nMaxSize = m_nCount;
    return true;
}

// ---- GuList ----------------------------------------------------------------------------------

GuList::GuList(int blockSize) : m_nBlockSize(blockSize) {}

GuList::GuList(const GuList& other) : m_nBlockSize(other.m_nBlockSize) { AddTail(other); }

// With the array's count as block size, one block holds all the items.
GuList::GuList(const GuArray& array) : m_nBlockSize(array.count())
{
    for (int i = 0; i < array.count(); ++i)
        AddTail(array.getAt(i));
}

GuList::~GuList() { RemoveAll(); }

GuList& GuList::operator=(const GuList& other)
{
    if (&other != this) {
        // The old items go first, and with them their blocks, so positions taken earlier in this
        // list no longer point to anything valid.
        RemoveAll();
        AddTail(other);
    }
    return *this;
}

GuList::GuItem* GuList::NewItem(GuItem* prev, GuItem* next, void* data)
{
    // A new block is requested only when the free chain is empty, and the block size is read at
    // that moment. The caller must link the neighbours, head and tail to the new item, since only
    // the item's own fields are set here.
    if (!m_pFree) {
        const int n = m_nBlockSize > 0 ? m_nBlockSize : kDefaultBlockSize;
        Block* block = static_cast<Block*>(GuMemCalloc(sizeof(Block) + uint64_t(n) * sizeof(GuItem)));
        if (!block)
            return nullptr;
        block->next = m_pBlocks;
        m_pBlocks = block;
        // Chained so that the block's first item is taken first.
        GuItem* items = reinterpret_cast<GuItem*>(block + 1);
        for (int i = n - 1; i >= 0; --i) {
            items[i].next = m_pFree;
            m_pFree = items + i;
        }
    }
    GuItem* item = m_pFree;
    m_pFree = item->next;
    item->prev = prev;
    item->next = next;
    item->data = data;
    ++m_nCount;
    return item;
}

void GuList::FreeItem(GuItem* item)
{
    // The item stays in its block and its next field now serves the free chain. It is the first to
    // be reused, so the next insertion returns this same address; a loop that removes while
    // walking must step past an item before removing it.
    item->prev = nullptr;
    item->data = nullptr;
    item->next = m_pFree;
    m_pFree = item;
    --m_nCount;
}

void* GuList::AddHead(void* data)
{
    GuItem* item = NewItem(nullptr, m_pHead, data);
    if (!item)
        return nullptr;
    if (m_pHead)
        m_pHead->prev = item;
    else
        m_pTail = item;
    m_pHead = item;
    return item;
}

void* GuList::AddTail(void* data)
{
    GuItem* item = NewItem(m_pTail, nullptr, data);
    if (!item)
        return nullptr;
    if (m_pTail)
        m_pTail->next = item;
    else
        m_pHead = item;
    m_pTail = item;
    return item;
}

// Walks a count taken before the first insertion, so that a list given
// itself stops at its old end instead of following its own new items.
void GuList::AddHead(const GuList& other)
{
    // Going from the tail and adding each at the head keeps the order: from a, b first b goes in
    // front, then a before it.
    int n = other.m_nCount;
    for (GuItem* item = other.m_pTail; item && n > 0; --n) {
        GuItem* prev = item->prev;
        AddHead(item->data);
        item = prev;
    }
}

void GuList::AddTail(const GuList& other)
{
    int n = other.m_nCount;
    for (GuItem* item = other.m_pHead; item && n > 0; --n) {
        GuItem* next = item->next;
        AddTail(item->data);
        item = next;
    }
}

void* GuList::InsertAfter(void* position, void* data)
{
    // The tail case is left to AddTail, which moves m_pTail; past this point at->next is not null
    // and can be relinked directly.
    GuItem* at = static_cast<GuItem*>(position);
    if (!at || at == m_pTail)
        return AddTail(data);
    GuItem* item = NewItem(at, at->next, data);
    if (!item)
        return nullptr;
    at->next->prev = item;
    at->next = item;
    return item;
}

void* GuList::InsertBefore(void* position, void* data)
{
    // The head case goes through AddHead so that m_pHead moves; otherwise at->prev exists and can
    // be written to.
    GuItem* at = static_cast<GuItem*>(position);
    if (!at || at == m_pHead)
        return AddHead(data);
    GuItem* item = NewItem(at->prev, at, data);
    if (!item)
        return nullptr;
    at->prev->next = item;
    at->prev = item;
    return item;
}

void* GuList::Find(void* data) const
{
    for (GuItem* item = m_pHead; item; item = item->next)
        if (item->data == data)
            return item;
    return nullptr;
}

void GuList::RemoveAt(void* position)
{
    GuItem* item = static_cast<GuItem*>(position);
    if (!item)
        return;
    // A missing neighbour means the item is an end of the list, so the head or tail moves instead;
    // removing the only item leaves both null. The position must belong to this list, which is not
    // checked.
    if (item->prev)
        item->prev->next = item->next;
    else
        m_pHead = item->next;
    if (item->next)
        item->next->prev = item->prev;
    else
        m_pTail = item->prev;
    FreeItem(item);
}

void* GuList::RemoveHead()
{
    if (!m_pHead)
        return nullptr;
    // The data is read before RemoveAt, because FreeItem clears it.
    void* data = m_pHead->data;
    RemoveAt(m_pHead);
    return data;
}

void* GuList::RemoveTail()
{
    if (!m_pTail)
        return nullptr;
    void* data = m_pTail->data;
    RemoveAt(m_pTail);
    return data;
}

void GuList::RemoveAll()
{
    // Items live inside the blocks and are not released one by one. The next pointer is read
    // before its block is freed, and the head, tail and free chain are cleared because they
    // pointed into those blocks.
    while (m_pBlocks) {
        Block* next = m_pBlocks->next;
        GuMemFree(m_pBlocks);
        m_pBlocks = next;
    }
    m_pHead = m_pTail = m_pFree = nullptr;
    m_nCount = 0;
}

void* GuList::GetNext(void*& position) const
{
    GuItem* item = static_cast<GuItem*>(position);
    if (!item)
        return nullptr;
    // The position moves on before the data is returned, so the caller may then remove the item
    // just visited and continue the walk.
    position = item->next;
    return item->data;
}

void* GuList::GetPrev(void*& position) const
{
    GuItem* item = static_cast<GuItem*>(position);
    if (!item)
        return nullptr;
    position = item->prev;
    return item->data;
}

namespace duvuro {
namespace detail {

int ListBlockCount(const GuList& list)
{
    int n = 0;
    for (const GuList::Block* block = list.m_pBlocks; block; block = block->next)
        ++n;
    return n;
}

} // namespace detail
} // namespace duvuro
