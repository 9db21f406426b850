// GuAVLMapTempl: an AVL tree ordered by a precomputed key hash and then by
// the key, with the entries also on a chain in insertion order and a pool of
// spare entries for reuse. The INI sections and keys live in it, and the
// insertion order is the order in which INI files are written.
#ifndef DUVURO_GUAVLMAP_H
#define DUVURO_GUAVLMAP_H

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "duvuro/gulist.h"
#include "duvuro/gumap.h"
#include "duvuro/gutypes.h"

namespace duvuro {
namespace detail {

// Keys that read as UTF-16 text under a hasher that compares texts
// (Hasher::CompareText): the tree nodes then keep each key's text pointer.
template <class K, class Hasher, class = void>
struct AvlTextKeys : std::false_type {
    static const GWCHAR* Text(const K&) { return nullptr; }
};
template <class K>
using AvlKeyText = decltype(static_cast<const GWCHAR*>(std::declval<const K&>()));
template <class Hasher>
using AvlHasherText = decltype(Hasher::CompareText(std::declval<const GWCHAR*>(), std::declval<const GWCHAR*>()));

template <class K, class Hasher>
struct AvlTextKeys<K, Hasher, std::void_t<AvlKeyText<K>, AvlHasherText<Hasher>>> : std::true_type {
    static const GWCHAR* Text(const K& key) { return static_cast<const GWCHAR*>(key); }
};

} // namespace detail
} // namespace duvuro

// An entry: one Alloc block. The hash is Hasher::encode of the key with the
// map's modulus.
template <class K, class V, class Hasher>
class GuAVLMapNodeTempl {
public:
    GuAVLMapNodeTempl() = default;
    GuAVLMapNodeTempl(const GuAVLMapNodeTempl&) = delete;
    GuAVLMapNodeTempl& operator=(const GuAVLMapNodeTempl&) = delete;
    virtual ~GuAVLMapNodeTempl() = default;

    const K& GetKey() const { return key; }
    V& GetValue() { return value; }
    const V& GetValue() const { return value; }

    uint64_t hash = 0;
    K key;
    V value = V();
    // The insertion-order chain; circular through the map's own head, so
    // walk it with the map's GetNext rather than these.
    GuAVLMapNodeTempl* next = this;
    GuAVLMapNodeTempl* prev = this;
};

// A tree node: one platform heap block. Deleting one deletes its subtrees
// (not the entries).
template <class K, class V, class Hasher>
class GuAVLTreeNodeTempl {
public:
    typedef GuAVLMapNodeTempl<K, V, Hasher> Entry;

    explicit GuAVLTreeNodeTempl(Entry* e) { SetEntry(e); }
    GuAVLTreeNodeTempl(const GuAVLTreeNodeTempl&) = delete;
    GuAVLTreeNodeTempl& operator=(const GuAVLTreeNodeTempl&) = delete;
    virtual ~GuAVLTreeNodeTempl()
    {
        delete left;
        delete right;
    }

    void SetEntry(Entry* e)
    {
        entry = e;
        hash = e->hash;
        text = duvuro::detail::AvlTextKeys<K, Hasher>::Text(e->key);
    }

    Entry* entry = nullptr;
    GuAVLTreeNodeTempl* left = nullptr;
    GuAVLTreeNodeTempl* right = nullptr;
    int32_t balance = 0; // height of the right subtree minus height of the left
    // Copies of the entry's hash and, for text keys, of its key's text
    // pointer, so that a descent never reads the entry: a large map's lookup
    // then touches the tree node (and the text where hashes tie) per level,
    // not the node, the entry and the text. An entry's key is not changed
    // while the entry is in the tree.
    uint64_t hash = 0;
    const GWCHAR* text = nullptr;
};

// Entries are ordered by hash as unsigned numbers, then by Hasher::Compare of
// the keys. Removed entries are kept on the spare list, key and value as they
// were, and taken again before a new entry is allocated; only RemoveAll and
// the destructor free entries. Keys and values are held by copy; pointer
// values are not owned.
template <class K, class V, class Hasher, class Alloc>
class GuAVLMapTempl {
public:
    typedef GuAVLMapNodeTempl<K, V, Hasher> Entry;
    typedef GuAVLTreeNodeTempl<K, V, Hasher> TreeNode;

    explicit GuAVLMapTempl(uint64_t hashModulus = 89) : m_nHashModulus(hashModulus) {}
    GuAVLMapTempl(const GuAVLMapTempl&) = delete;
    GuAVLMapTempl& operator=(const GuAVLMapTempl&) = delete;
    virtual ~GuAVLMapTempl() { RemoveAll(); }

    // The entry of an equal key, or null; the key's hash goes to hash when
    // asked.
    Entry* Lookup(const K& key, uint64_t* hash = nullptr) const
    {
        const uint64_t h = Hasher::encode(key, m_nHashModulus);
        if (hash)
            *hash = h;
        const GWCHAR* text = TextKeys::Text(key);
        for (TreeNode* node = m_pRoot; node;) {
            const int order = Order(h, key, text, node);
            if (order == 0)
                return node->entry;
            node = order < 0 ? node->left : node->right;
        }
        return nullptr;
    }

    // Gives an equal key's entry the value (it keeps its key as first
    // written and its place on the chain; inserted false), or enters a new
    // entry at the end of the chain (inserted true). The entry, or null when
    // memory is short (nothing changed).
    Entry* SetAt(const K& key, const V& value, bool* inserted = nullptr)
    {
        if (inserted)
            *inserted = false;
        Entry* entry = TakeSpare();
        if (!entry)
            return nullptr;
        entry->key = key;
        entry->hash = Hasher::encode(key, m_nHashModulus);
        bool grew = false, failed = false;
        Entry* existing = Insert(m_pRoot, entry, grew, failed);
        if (failed || existing) {
            PutSpare(entry);
            if (failed)
                return nullptr;
            existing->value = value;
            return existing;
        }
        entry->prev = m_chain.prev;
        entry->next = &m_chain;
        m_chain.prev->next = entry;
        m_chain.prev = entry;
        entry->value = value;
        if (inserted)
            *inserted = true;
        return entry;
    }

    // Takes the entry of an equal key out of the tree and the chain onto the
    // end of the spare list, its value copied into value when asked. False
    // when there is none.
    bool RemoveKey(const K& key, V* value = nullptr)
    {
        const uint64_t h = Hasher::encode(key, m_nHashModulus);
        Entry* removed = nullptr;
        bool shrank = false;
        Remove(m_pRoot, h, key, TextKeys::Text(key), removed, shrank);
        if (!removed)
            return false;
        removed->prev->next = removed->next;
        removed->next->prev = removed->prev;
        removed->next = removed->prev = removed;
        if (value)
            *value = removed->value;
        PutSpare(removed);
        return true;
    }

    // Frees every tree node, every entry (of the chain and the spare list)
    // and the spare list's nodes.
    void RemoveAll()
    {
        delete m_pRoot;
        m_pRoot = nullptr;
        for (Entry* e = m_chain.next; e != &m_chain;) {
            Entry* next = e->next;
            FreeEntry(e);
            e = next;
        }
        m_chain.next = m_chain.prev = &m_chain;
        for (auto* node = m_spares.GetHead(); node; node = node->next)
            FreeEntry(node->data);
        m_spares.RemoveAll();
    }

    // Counts the tree's nodes, so it costs a walk of the tree; IsEmpty does
    // not.
    uint64_t GetCount() const { return CountNodes(m_pRoot); }
    bool IsEmpty() const { return m_pRoot == nullptr; }
    uint64_t GetHashModulus() const { return m_nHashModulus; }

    // The chain, oldest entry first; null past either end.
    Entry* GetFirst() const { return Chained(m_chain.next); }
    Entry* GetLast() const { return Chained(m_chain.prev); }
    Entry* GetNext(const Entry* e) const { return Chained(e->next); }
    Entry* GetPrev(const Entry* e) const { return Chained(e->prev); }

    const TreeNode* GetRoot() const { return m_pRoot; }
    uint64_t GetSpareCount() const { return m_spares.GetCount(); }

private:
    Entry* Chained(Entry* e) const { return e == &m_chain ? nullptr : e; }

    typedef duvuro::detail::AvlTextKeys<K, Hasher> TextKeys;

    // The order of a key (its hash and text given) against a tree node's
    // entry; the same entry is equal to itself.
    static int Order(uint64_t hash, const K& key, const GWCHAR* text, const TreeNode* node)
    {
        if (hash != node->hash)
            return hash < node->hash ? -1 : 1;
        if constexpr (TextKeys::value) {
            return Hasher::CompareText(text, node->text);
        } else {
            const Entry* e = node->entry;
            if (&key == &e->key)
                return 0;
            return Hasher::Compare(key, e->key);
        }
    }

    static uint64_t CountNodes(const TreeNode* node)
    {
        return node ? 1 + CountNodes(node->left) + CountNodes(node->right) : 0;
    }

    Entry* TakeSpare()
    {
        if (auto* node = m_spares.GetHead()) {
            Entry* e = node->data;
            m_spares.RemoveNode(node);
            return e;
        }
        void* bytes = Alloc::AllocateBytes(sizeof(Entry));
        return bytes ? new (bytes) Entry() : nullptr;
    }

    // An entry the spare list cannot take (no list node) is freed rather
    // than lost.
    void PutSpare(Entry* e)
    {
        if (!m_spares.AddTail(e))
            FreeEntry(e);
    }

    static void FreeEntry(Entry* e)
    {
        e->~Entry();
        Alloc::DeallocateBytes(e);
    }

    // Rebalances the subtree at slot, whose balance is -2 or +2. 1 when its
    // height dropped by the rotation, else 0.
    static int Rebalance(TreeNode*& slot)
    {
        TreeNode* n = slot;
        if (n->balance < 0) {
            TreeNode* l = n->left;
            if (l->balance != 1) {
                const int result = l->balance != 0 ? 1 : 0;
                n->left = l->right;
                l->right = n;
                l->balance += 1;
                n->balance = -l->balance;
                slot = l;
                return result;
            }
            TreeNode* g = l->right;
            l->right = g->left;
            n->left = g->right;
            g->left = l;
            g->right = n;
            l->balance = -(g->balance > 0 ? g->balance : 0);
            n->balance = -(g->balance < 0 ? g->balance : 0);
            g->balance = 0;
            slot = g;
            return 1;
        }
        TreeNode* r = n->right;
        if (r->balance != -1) {
            const int result = r->balance != 0 ? 1 : 0;
            n->right = r->left;
            r->left = n;
            r->balance -= 1;
            n->balance = -r->balance;
            slot = r;
            return result;
        }
        TreeNode* g = r->left;
        r->left = g->right;
        n->right = g->left;
        g->right = r;
        g->left = n;
        n->balance = -(g->balance > 0 ? g->balance : 0);
        r->balance = -(g->balance < 0 ? g->balance : 0);
        g->balance = 0;
        slot = g;
        return 1;
    }

    // Puts entry below slot. The entry already there with an equal key, or
    // null; grew tells whether the subtree's height rose, failed whether a
    // tree node could not be had.
    static Entry* Insert(TreeNode*& slot, Entry* entry, bool& grew, bool& failed)
    {
        if (!slot) {
            slot = new (std::nothrow) TreeNode(entry);
            failed = slot == nullptr;
            grew = !failed;
            return nullptr;
        }
        const int order = Order(entry->hash, entry->key, TextKeys::Text(entry->key), slot);
        if (order == 0) {
            grew = false;
            return slot->entry;
        }
        Entry* existing = Insert(order < 0 ? slot->left : slot->right, entry, grew, failed);
        if (grew) {
            slot->balance += order < 0 ? -1 : 1;
            if (slot->balance == 0)
                grew = false;
            else if (slot->balance == -2 || slot->balance == 2)
                grew = Rebalance(slot) == 0;
        }
        return existing;
    }

    // After the height of one subtree of slot dropped (left when fromLeft):
    // whether the height of slot's subtree dropped too.
    static bool Shrunk(TreeNode*& slot, bool fromLeft)
    {
        slot->balance += fromLeft ? 1 : -1;
        if (slot->balance == -2 || slot->balance == 2)
            return Rebalance(slot) != 0;
        return slot->balance == 0;
    }

    // Unlinks the leftmost node below slot; its entry.
    static Entry* RemoveLeftmost(TreeNode*& slot, bool& shrank)
    {
        if (slot->left) {
            Entry* e = RemoveLeftmost(slot->left, shrank);
            if (shrank)
                shrank = Shrunk(slot, true);
            return e;
        }
        TreeNode* node = slot;
        Entry* e = node->entry;
        slot = node->right;
        node->right = nullptr;
        delete node;
        shrank = true;
        return e;
    }

    static void Remove(TreeNode*& slot, uint64_t hash, const K& key, const GWCHAR* text, Entry*& removed, bool& shrank)
    {
        if (!slot) {
            shrank = false;
            return;
        }
        const int order = Order(hash, key, text, slot);
        if (order != 0) {
            Remove(order < 0 ? slot->left : slot->right, hash, key, text, removed, shrank);
            if (shrank)
                shrank = Shrunk(slot, order < 0);
            return;
        }
        TreeNode* node = slot;
        removed = node->entry;
        if (node->left && node->right) {
            node->SetEntry(RemoveLeftmost(node->right, shrank));
            if (shrank)
                shrank = Shrunk(slot, false);
            return;
        }
        slot = node->left ? node->left : node->right;
        node->left = node->right = nullptr;
        delete node;
        shrank = true;
    }

    uint64_t m_nHashModulus;
    TreeNode* m_pRoot = nullptr;
    Entry m_chain; // head of the insertion-order chain; never an entry itself
    GuTList<Entry*, Alloc> m_spares;
};

#endif
