// Hash maps: GuTMap, a chained table whose nodes come in blocks and are
// recycled through a free chain, its hasher policies and GuTMapIterator.
#ifndef DUVURO_GUMAP_H
#define DUVURO_GUMAP_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "duvuro/gustring.h"
#include "duvuro/gutstring.h"
#include "duvuro/gutypes.h"
#include "duvuro/guwstr.h"

namespace duvuro {
namespace detail {

// The string hashes are sums of 3 x unit. Stored files and the bucket order
// of written dictionaries depend on them, so they stay this weak.
inline uint64_t MapTextSum(const GWCHAR* s, size_t n)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += 3 * uint64_t(s[i]);
    return sum;
}

// The case-blind hashes fold with the very function the case-blind
// comparisons fold with (GuWcsICmp): two keys that compare equal must land
// in the same bucket, or a key differing only in case is stored twice.
inline uint64_t MapTextSumNoCase(const GWCHAR* s, size_t n)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += 3 * uint64_t(GuWToLower(s[i]));
    return sum;
}

inline uint64_t MapTextSumNoCase(const GWCHAR* s)
{
    uint64_t sum = 0;
    if (s)
        for (; *s; ++s)
            sum += 3 * uint64_t(GuWToLower(*s));
    return sum;
}

// A modulus of 0 would divide by zero; such a hash is left unreduced.
inline uint64_t MapReduce(uint64_t sum, uint64_t n) { return n ? sum % n : sum; }

// The case-blind order of two texts; a null text is the empty one.
inline int MapTextCompareNoCase(const GWCHAR* a, const GWCHAR* b)
{
    return a == b ? 0 : GuWcsICmp(a ? a : u"", b ? b : u"");
}

} // namespace detail
} // namespace duvuro

// ---- hasher policies ---------------------------------------------------------------------
// Static operations only: encode(key, n) gives the hash for n buckets (or
// the AVL map's modulus), compare/Compare give 0 for equal keys.

// GuString keys, with case.
class DUVURO_API GuTMapStringHasher {
public:
    static uint64_t encode(const GuString& key, uint64_t n)
    {
        return duvuro::detail::MapReduce(
            duvuro::detail::MapTextSum(static_cast<const GWCHAR*>(key), size_t(key.GetLength())), n);
    }
    static int compare(const GuString& a, const GuString& b) { return &a == &b ? 0 : a.Compare(b); }
    static int Compare(const GuString& a, const GuString& b) { return compare(a, b); }

private:
    GuTMapStringHasher() = delete;
};

// GuString keys, or wide-text pointer keys (the map stores the pointer),
// without regard to case (ASCII letters, as everywhere in the library).
class DUVURO_API GuTMapStringHasherNoCase {
public:
    static uint64_t encode(const GuString& key, uint64_t n)
    {
        return duvuro::detail::MapReduce(
            duvuro::detail::MapTextSumNoCase(static_cast<const GWCHAR*>(key), size_t(key.GetLength())), n);
    }
    // A null text hashes as the empty one.
    static uint64_t encode(const GWCHAR* key, uint64_t n)
    {
        return duvuro::detail::MapReduce(duvuro::detail::MapTextSumNoCase(key), n);
    }
    static int compare(const GuString& a, const GuString& b) { return &a == &b ? 0 : a.CompareNoCase(b); }
    // A null text compares as the empty one.
    static int compare(const GWCHAR* a, const GWCHAR* b) { return duvuro::detail::MapTextCompareNoCase(a, b); }
    static int Compare(const GuString& a, const GuString& b) { return compare(a, b); }
    static int Compare(const GWCHAR* a, const GWCHAR* b) { return compare(a, b); }

private:
    GuTMapStringHasherNoCase() = delete;
};

// Unsigned 64-bit keys (ids, pointers as numbers).
class DUVURO_API GuTMapPtrHasher {
public:
    static uint64_t encode(uint64_t key, uint64_t n) { return duvuro::detail::MapReduce(key, n); }
    static int compare(uint64_t a, uint64_t b) { return a == b ? 0 : (a < b ? -1 : 1); }
    static int Compare(uint64_t a, uint64_t b) { return compare(a, b); }

private:
    GuTMapPtrHasher() = delete;
};

// The AVL map's keys: any string that reads as a terminated UTF-16 text
// (GuTString over any allocator, GuString), without regard to case.
class DUVURO_API GuTStringHasherNoCase {
public:
    // A string that knows its length is summed by count, which the compiler
    // can vectorise; the sum is the same.
    template <class Traits, class Alloc>
    static uint64_t encode(const GuTString<GWCHAR, Traits, Alloc>& key, uint64_t n)
    {
        return duvuro::detail::MapReduce(
            duvuro::detail::MapTextSumNoCase(static_cast<const GWCHAR*>(key), size_t(key.GetLength())), n);
    }
    static uint64_t encode(const GuString& key, uint64_t n)
    {
        return duvuro::detail::MapReduce(
            duvuro::detail::MapTextSumNoCase(static_cast<const GWCHAR*>(key), size_t(key.GetLength())), n);
    }
    static uint64_t encode(const GWCHAR* key, uint64_t n)
    {
        return duvuro::detail::MapReduce(duvuro::detail::MapTextSumNoCase(key), n);
    }
    template <class Key>
    static int Compare(const Key& a, const Key& b)
    {
        if (&a == &b)
            return 0;
        return CompareText(static_cast<const GWCHAR*>(a), static_cast<const GWCHAR*>(b));
    }
    // The same order over the keys' texts, which lets the AVL map compare
    // without reading its entries (a null text is the empty one).
    static int CompareText(const GWCHAR* a, const GWCHAR* b) { return duvuro::detail::MapTextCompareNoCase(a, b); }
    template <class Key>
    static int compare(const Key& a, const Key& b)
    {
        return Compare(a, b);
    }

private:
    GuTStringHasherNoCase() = delete;
};

// GuString keys with a running reduction: h = (h + 3 x unit) modulo n after
// every unit, so h stays a small signed 32-bit number. An n of 0 or below
// gives 0.
class DUVURO_API GuStringHasher {
public:
    static int Hash(const GuString& key, int n)
    {
        if (n <= 0)
            return 0;
        const GWCHAR* s = key;
        const int len = key.GetLength();
        int32_t h = 0;
        for (int i = 0; i < len; ++i)
            h = int32_t((int64_t(h) + 3 * int64_t(s[i])) % n);
        return h;
    }
    static bool IsEqual(const GuString& a, const GuString& b) { return &a == &b || a == b; }

private:
    GuStringHasher() = delete;
};

// ---- GuTMap ------------------------------------------------------------------------------

// Chained hash table. The table has no buckets until Rehash gives it some;
// entries live in nodes that come in blocks of nodes-per-block (fixed when
// the first block is made: the larger of 10 and 3/4 of the bucket count), and
// nodes that leave the table go on the free chain, to be taken before a new
// block is made. Blocks are freed all together by RemoveAll and Rehash(0).
// Keys and values are held by copy; a pointer key or value is stored as is
// and never owned.
template <class K, class V, class Hasher, class Alloc>
class GuTMap {
public:
    struct Node {
        Node* next; // in its bucket's chain, or in the free chain
        K key;
        V value;
    };

    GuTMap() = default;
    GuTMap(const GuTMap&) = delete;
    GuTMap& operator=(const GuTMap&) = delete;
    // Takes over the other's buckets and blocks; the other is left without
    // buckets.
    GuTMap(GuTMap&& other) noexcept { Take(other); }
    GuTMap& operator=(GuTMap&& other) noexcept
    {
        if (this != &other) {
            Rehash(0, true);
            Take(other);
        }
        return *this;
    }
    virtual ~GuTMap() { Rehash(0, true); }

    // n above 0: a new zeroed bucket array of n heads (false, nothing
    // changed, when it cannot be had). keep re-enters every entry, node and
    // all, walking the old buckets in index order and each chain from its
    // head, each at the head of its new chain; without keep the entries
    // leave the table and their nodes go on the free chain. n 0: false
    // without buckets; else every block is freed and the table is back to its
    // first state.
    bool Rehash(uint64_t n, bool keep)
    {
        if (n == 0) {
            if (!m_ppBuckets)
                return false;
            FreeBlocks();
            Alloc::DeallocateBytes(m_ppBuckets);
            m_ppBuckets = nullptr;
            m_nBuckets = 0;
            m_nNodesPerBlock = 0;
            m_nCount = 0;
            return true;
        }
        if (n > SIZE_MAX / sizeof(Node*))
            return false;
        Node** buckets = static_cast<Node**>(Alloc::AllocateBytes(size_t(n) * sizeof(Node*)));
        if (!buckets)
            return false;
        std::memset(buckets, 0, size_t(n) * sizeof(Node*));
        Node** old = m_ppBuckets;
        const uint64_t oldCount = m_nBuckets;
        m_ppBuckets = buckets;
        m_nBuckets = n;
        m_nCount = 0;
        for (uint64_t i = 0; i < oldCount; ++i) {
            Node* node = old[i];
            while (node) {
                Node* next = node->next;
                if (keep) {
                    Node*& head = m_ppBuckets[BucketOf(node->key)];
                    node->next = head;
                    head = node;
                    ++m_nCount;
                } else {
                    // Dropped entries once stayed in their blocks, out of
                    // every chain, until the blocks were freed.
                    Recycle(node);
                }
                node = next;
            }
        }
        Alloc::DeallocateBytes(old);
        return true;
    }

    // Replaces the value of an equal key (the stored key stays as first
    // written) or enters a new node at the head of its bucket's chain. The
    // node, or null without buckets or when no node can be had.
    Node* SetAt(const K& key, const V& value)
    {
        if (!m_ppBuckets)
            return nullptr;
        Node*& head = m_ppBuckets[BucketOf(key)];
        for (Node* node = head; node; node = node->next)
            if (Hasher::compare(node->key, key) == 0) {
                node->value = value;
                return node;
            }
        Node* node = TakeFreeNode();
        if (!node)
            return nullptr;
        node->key = key;
        node->value = value;
        node->next = head;
        head = node;
        ++m_nCount;
        return node;
    }

    // The node of an equal key, or null.
    Node* Lookup(const K& key) const
    {
        if (!m_ppBuckets)
            return nullptr;
        for (Node* node = m_ppBuckets[BucketOf(key)]; node; node = node->next)
            if (Hasher::compare(node->key, key) == 0)
                return node;
        return nullptr;
    }
    // The value of an equal key into value; false, value untouched, when
    // there is none.
    bool Lookup(const K& key, V& value) const
    {
        Node* node = Lookup(key);
        if (!node)
            return false;
        value = node->value;
        return true;
    }

    // Takes the entry of an equal key out of the table (its value copied
    // into value when asked); its node goes on the free chain, emptied. False
    // when there is none.
    bool RemoveKey(const K& key, V* value = nullptr)
    {
        if (!m_ppBuckets)
            return false;
        for (Node** link = &m_ppBuckets[BucketOf(key)]; *link; link = &(*link)->next) {
            Node* node = *link;
            if (Hasher::compare(node->key, key) == 0) {
                *link = node->next;
                --m_nCount;
                if (value)
                    *value = node->value;
                Recycle(node);
                return true;
            }
        }
        return false;
    }

    // The buckets stay, zeroed; every block is freed.
    void RemoveAll()
    {
        if (!m_ppBuckets)
            return;
        std::memset(m_ppBuckets, 0, size_t(m_nBuckets) * sizeof(Node*));
        FreeBlocks();
        m_nCount = 0;
    }

    uint64_t GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    uint64_t GetBucketCount() const { return m_nBuckets; }
    uint64_t GetNodesPerBlock() const { return m_nNodesPerBlock; }
    // The head of bucket i's chain (i below the bucket count).
    Node* GetBucket(uint64_t i) const { return m_ppBuckets[i]; }

private:
    // A block: this header, then its nodes, every one constructed (free ones
    // hold default keys and values), so freeing a block destroys each.
    struct Block {
        Block* next;
        uint64_t count;
    };
    static constexpr size_t kNodeOffset = (sizeof(Block) + alignof(Node) - 1) / alignof(Node) * alignof(Node);
    static Node* NodesOf(Block* block)
    {
        return reinterpret_cast<Node*>(reinterpret_cast<unsigned char*>(block) + kNodeOffset);
    }

    // Every hasher reduces already; a hash at or past n is reduced once more.
    uint64_t BucketOf(const K& key) const
    {
        uint64_t h = Hasher::encode(key, m_nBuckets);
        return h < m_nBuckets ? h : h % m_nBuckets;
    }

    Node* TakeFreeNode()
    {
        if (!m_pFree && !AddBlock())
            return nullptr;
        Node* node = m_pFree;
        m_pFree = node->next;
        return node;
    }

    // A new block onto the block chain, all its nodes onto the free chain in
    // address order.
    bool AddBlock()
    {
        uint64_t n = m_nNodesPerBlock;
        if (n == 0) {
            n = m_nBuckets / 4 * 3 + m_nBuckets % 4 * 3 / 4;
            if (n < 10)
                n = 10;
        }
        if (n > (SIZE_MAX - kNodeOffset) / sizeof(Node))
            return false;
        void* bytes = Alloc::AllocateBytes(kNodeOffset + size_t(n) * sizeof(Node));
        if (!bytes)
            return false;
        m_nNodesPerBlock = n;
        Block* block = static_cast<Block*>(bytes);
        block->next = m_pBlocks;
        block->count = n;
        m_pBlocks = block;
        Node* nodes = NodesOf(block);
        for (uint64_t i = 0; i < n; ++i)
            new (nodes + i) Node{i + 1 < n ? nodes + i + 1 : m_pFree, K(), V()};
        m_pFree = nodes;
        return true;
    }

    // A node back on the free chain, its key and value released now rather
    // than at the next RemoveAll.
    void Recycle(Node* node)
    {
        node->~Node();
        new (node) Node{m_pFree, K(), V()};
        m_pFree = node;
    }

    void FreeBlocks()
    {
        Block* block = m_pBlocks;
        while (block) {
            Block* next = block->next;
            Node* nodes = NodesOf(block);
            for (uint64_t i = 0; i < block->count; ++i)
                nodes[i].~Node();
            Alloc::DeallocateBytes(block);
            block = next;
        }
        m_pBlocks = nullptr;
        m_pFree = nullptr;
    }

    void Take(GuTMap& other)
    {
        m_nBuckets = other.m_nBuckets;
        m_nNodesPerBlock = other.m_nNodesPerBlock;
        m_ppBuckets = other.m_ppBuckets;
        m_pBlocks = other.m_pBlocks;
        m_pFree = other.m_pFree;
        m_nCount = other.m_nCount;
        other.m_nBuckets = other.m_nNodesPerBlock = other.m_nCount = 0;
        other.m_ppBuckets = nullptr;
        other.m_pBlocks = nullptr;
        other.m_pFree = nullptr;
    }

    uint64_t m_nBuckets = 0;
    uint64_t m_nNodesPerBlock = 0; // 0 until the first block
    Node** m_ppBuckets = nullptr;
    Block* m_pBlocks = nullptr;
    Node* m_pFree = nullptr;
    uint64_t m_nCount = 0;
};

// Walks a GuTMap (borrowed): the buckets in index order, each chain from its
// head, so within a bucket the most recently entered key comes first. Loops
// advance it with MoveNext until GetCurrent() is null. Changing the map
// (other than values) invalidates the cursor.
template <class K, class V, class Hasher, class Alloc>
class GuTMapIterator {
public:
    typedef GuTMap<K, V, Hasher, Alloc> Map;
    typedef typename Map::Node Node;

    explicit GuTMapIterator(Map* map = nullptr) : m_pMap(map) { Reset(); }
    virtual ~GuTMapIterator() = default;

    // Back on the first entry.
    void Reset()
    {
        m_nBucket = 0;
        m_pCurrent = nullptr;
        SeekFrom(0);
    }
    void MoveNext()
    {
        if (!m_pCurrent)
            return;
        m_pCurrent = m_pCurrent->next;
        if (!m_pCurrent)
            SeekFrom(m_nBucket + 1);
    }

    Node* GetCurrent() const { return m_pCurrent; }
    Map* GetMap() const { return m_pMap; }
    // Only while GetCurrent() is not null.
    const K& GetKey() const { return m_pCurrent->key; }
    V& GetValue() const { return m_pCurrent->value; }

private:
    void SeekFrom(uint64_t bucket)
    {
        if (!m_pMap)
            return;
        const uint64_t n = m_pMap->GetBucketCount();
        for (; bucket < n; ++bucket)
            if (Node* head = m_pMap->GetBucket(bucket)) {
                m_nBucket = bucket;
                m_pCurrent = head;
                return;
            }
        m_nBucket = n;
        m_pCurrent = nullptr;
    }

    Map* m_pMap = nullptr;
    uint64_t m_nBucket = 0;
    Node* m_pCurrent = nullptr;
};

#endif
