// Tests of the AVL map: its order, balance, insertion chain and spare entries.
#include "duvuro/guavlmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "duvuro/gutstring.h"
#include "duvuro/guwstr.h"
#include "duvuro/test_allocators.h"

namespace {

// The tag type is named here only to give this file an instantiation of its own. Keys use the
// default allocator of GuTString, so the counters see what the map takes for itself and not the
// text of its strings.
typedef testalloc::CountingAllocator<struct AvlEntries> EntryAllocator;

typedef GuTString<GWCHAR> Key;
typedef GuAVLMapTempl<Key, int, GuTStringHasherNoCase, EntryAllocator> Map;
typedef Map::Entry Entry;
typedef Map::TreeNode TreeNode;

std::u16string Text(const GWCHAR* s) { return std::u16string(s); }

// The model below is keyed by this folded form, so "aB" and "Ab" meet in one model entry just as
// they must meet in one map entry.
std::u16string Lower(const std::u16string& s)
{
    std::u16string out(s);
    for (GWCHAR& c : out)
        c = GuWToLower(c);
    return out;
}

// Walks the links in insertion order, not the tree. Each key is followed by a space, the last one
// too, so the expected texts end in a space.
std::u16string Chain(const Map& map)
{
    std::u16string out;
    for (Entry* e = map.GetFirst(); e; e = map.GetNext(e))
        out += Text(e->key) + u" ";
    return out;
}

// "k(left,right)", "-" for an empty side, a leaf as its key alone.
std::string Shape(const TreeNode* node)
{
    if (!node)
        return "-";
    // Each character is cut to a char, so only ASCII keys come out readable.
    std::string key;
    for (const GWCHAR* s = node->entry->key; *s; ++s)
        key += char(*s);
    if (!node->left && !node->right)
        return key;
    return key + "(" + Shape(node->left) + "," + Shape(node->right) + ")";
}

// Height of the subtree; every balance must be the height difference and
// within one.
template <class Node>
int CheckBalance(const Node* node, bool& ok)
{
    if (!node)
        return 0;
    // The flag is only ever cleared, so a caller must set it to true first; one bad node anywhere
    // in the tree then keeps it false.
    const int l = CheckBalance(node->left, ok), r = CheckBalance(node->right, ok);
    // The balance is right height minus left height: in "2(-,3)" the root has 1 - 0 = 1, and in
    // "3(1,-)" it has 0 - 1 = -1.
    if (node->balance != r - l || r - l < -1 || r - l > 1)
        ok = false;
    return 1 + (l > r ? l : r);
}

// Both types are deduced, so the same walk serves the text map and the map with number keys. It
// appends, so the vector must come in empty.
template <class Node, class E>
void InOrder(const Node* node, std::vector<const E*>& out)
{
    if (!node)
        return;
    InOrder(node->left, out);
    out.push_back(node->entry);
    InOrder(node->right, out);
}

class GuAVLMapTest : public ::testing::Test {
protected:
    // The counters belong to the allocator type and outlive a test, so each test has to start them
    // anew.
    void SetUp() override { EntryAllocator::Reset(); }
    // The maps are locals of the test body and are already destroyed when this runs, so a block
    // still counted was not given back by a destructor.
    void TearDown() override { EXPECT_EQ(EntryAllocator::s_live, 0) << "entries or list nodes left out"; }
};

// b, a, c in that order; a removed and set again goes to the end, in its old
// entry.
TEST_F(GuAVLMapTest, InsertionChain)
{
    Map map(89);
    bool inserted = false;
    for (const GWCHAR* k : {u"b", u"a", u"c"}) {
        ASSERT_NE(map.SetAt(Key(k), 1, &inserted), nullptr);
        EXPECT_TRUE(inserted);
    }
    EXPECT_EQ(Chain(map), u"b a c ");
    // The pointer is kept across the removal on purpose. The removed entry is set aside and not
    // freed, which lets the address be compared when the key is set again.
    Entry* a = map.Lookup(Key(u"a"));
    ASSERT_NE(a, nullptr);
    int value = 0;
    ASSERT_TRUE(map.RemoveKey(Key(u"a"), &value));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(Chain(map), u"b c ");
    EXPECT_EQ(map.GetSpareCount(), 1u);
    // Taken after the removal, so an unchanged count shows that setting the key again needed
    // neither a new entry nor a new list node.
    const int made = EntryAllocator::s_made;
    EXPECT_EQ(map.SetAt(Key(u"a"), 2, &inserted), a) << "the spare entry is taken again";
    EXPECT_TRUE(inserted);
    EXPECT_EQ(EntryAllocator::s_made, made) << "no new entry";
    EXPECT_EQ(map.GetSpareCount(), 0u);
    EXPECT_EQ(Chain(map), u"b c a ");
    EXPECT_EQ(map.GetCount(), 3u);
    // Backwards too.
    std::u16string back;
    for (Entry* e = map.GetLast(); e; e = map.GetPrev(e))
        back += Text(e->key);
    EXPECT_EQ(back, u"acb");
}

// Keys 1, 2, 3 have hashes 147, 150, 153; every order of three ends as one
// balanced node with the middle key on top.
TEST_F(GuAVLMapTest, Rotations)
{
    // A null remove means that the shape is checked right after the insertions.
    struct Row {
        std::vector<const GWCHAR*> insert;
        const GWCHAR* remove;
        const char* shape;
    };
    // For example, 2, 1, 3, 4 builds 2(1,3(-,4)); without 1 the root leans by 2 and a left
    // rotation gives 3(2,4). From 2, 1, 4, 3 comes 2(1,4(3,-)), where the right child leans left,
    // so 3 has to rise two levels.
    const Row rows[] = {
        {{u"1", u"2", u"3"}, nullptr, "2(1,3)"},                               // left rotation
        {{u"3", u"2", u"1"}, nullptr, "2(1,3)"},                               // right rotation
        {{u"1", u"3", u"2"}, nullptr, "2(1,3)"},                               // right-left
        {{u"3", u"1", u"2"}, nullptr, "2(1,3)"},                               // left-right
        {{u"2", u"1", u"3", u"4"}, u"1", "3(2,4)"},                            // removal rotates left
        {{u"3", u"4", u"2", u"1"}, u"4", "2(1,3)"},                            // removal rotates right
        {{u"2", u"1", u"4", u"3"}, u"1", "3(2,4)"},                            // removal, double rotation
        {{u"2", u"1", u"3"}, u"2", "3(1,-)"},                                  // two children: leftmost of the right
        {{u"2", u"1", u"3"}, u"1", "2(-,3)"},       {{u"2", u"1"}, u"2", "1"}, // one child takes the place
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& r = rows[i];
        // The modulus is above the hashes of these keys, so they do not wrap and the tree order is
        // the order of the digits.
        Map map(1201);
        for (const GWCHAR* k : r.insert)
            ASSERT_NE(map.SetAt(Key(k), 0), nullptr) << "row " << i;
        if (r.remove) {
            EXPECT_TRUE(map.RemoveKey(Key(r.remove))) << "row " << i;
        }
        EXPECT_EQ(Shape(map.GetRoot()), r.shape) << "row " << i;
        bool ok = true;
        CheckBalance(map.GetRoot(), ok);
        EXPECT_TRUE(ok) << "row " << i;
    }
    Map three(1201);
    for (const GWCHAR* k : {u"1", u"2", u"3"})
        three.SetAt(Key(k), 0);
    EXPECT_EQ(three.GetRoot()->balance, 0);
}

// Equal hashes order by the case-blind key; a key differing in case finds
// and replaces the first spelling.
TEST_F(GuAVLMapTest, CaseBlindKeys)
{
    // With modulus 1 all hashes are equal, so only the comparison of the keys places them in the
    // tree.
    Map map(1);
    bool inserted = true;
    Entry* first = map.SetAt(Key(u"Key"), 1, &inserted);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(inserted);
    // A hit returns the existing entry with its value overwritten; the key keeps the spelling of
    // the first insertion, as the checks below show.
    EXPECT_EQ(map.SetAt(Key(u"KEY"), 2, &inserted), first);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(map.GetCount(), 1u);
    EXPECT_EQ(Text(first->key), u"Key");
    EXPECT_EQ(first->value, 2);
    EXPECT_EQ(map.Lookup(Key(u"kEy")), first);
    // The probe entry went back to the spares.
    EXPECT_EQ(map.GetSpareCount(), 1u);

    // "_" is 95, between "A" (65) and "a" (97). Folding to upper case would put it after the
    // letters, so its place in the expected order shows which way the keys are folded.
    for (const GWCHAR* k : {u"b", u"A", u"_", u"c"})
        map.SetAt(Key(k), 0);
    std::vector<const Entry*> order;
    InOrder(map.GetRoot(), order);
    std::u16string keys;
    for (const Entry* e : order)
        keys += Text(e->key) + u" ";
    EXPECT_EQ(keys, u"_ A b c Key ") << "folded to lower case, \"_\" before the letters";
}

TEST_F(GuAVLMapTest, MissesAndFailures)
{
    Map map(89);
    uint64_t hash = 0;
    EXPECT_EQ(map.Lookup(Key(u"AB"), &hash), nullptr);
    EXPECT_EQ(hash, 51u) << "the hash is handed out on a miss too";
    int value = 7;
    EXPECT_FALSE(map.RemoveKey(Key(u"x"), &value));
    // A miss leaves the caller's variable as it was, so a default put there beforehand survives.
    EXPECT_EQ(value, 7);

    map.SetAt(Key(u"x"), 1);
    map.SetAt(Key(u"y"), 2);
    // Taken before the failing calls: neither a removal that finds nothing nor a refused insertion
    // may change the links or the tree.
    const std::u16string chain = Chain(map);
    const std::string shape = Shape(map.GetRoot());
    EXPECT_FALSE(map.RemoveKey(Key(u"z"), &value));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(Chain(map), chain);
    EXPECT_EQ(Shape(map.GetRoot()), shape);
    // This also prepares the next step. With a spare at hand SetAt would take that and never ask
    // the allocator, so the refusal would not be felt.
    EXPECT_EQ(map.GetSpareCount(), 0u);

    EntryAllocator::s_refuse = true;
    bool inserted = true;
    EXPECT_EQ(map.SetAt(Key(u"z"), 3, &inserted), nullptr) << "no entry to be had";
    EXPECT_FALSE(inserted);
    EXPECT_EQ(map.GetCount(), 2u);
    EXPECT_EQ(Chain(map), chain);
    EntryAllocator::s_refuse = false;

    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetFirst(), nullptr);
    // Unlike RemoveKey, RemoveAll keeps no spares: the entries and the list nodes all go back to
    // the allocator, and the map can still be filled again.
    EXPECT_EQ(EntryAllocator::s_live, 0);
    ASSERT_NE(map.SetAt(Key(u"w"), 4), nullptr);
    EXPECT_EQ(Chain(map), u"w ");
}

// Thousands of random operations against std::map, with the whole map
// checked after each: balance, order, hashes, lookups, the chain's order and
// the number of spare entries.
TEST_F(GuAVLMapTest, RandomAgainstStdMap)
{
    struct Row {
        uint32_t seed;
        uint64_t modulus;
        const char16_t* letters;
        int maxLength;
        int ops;
    };
    const Row rows[] = {
        {1, 7, u"abcdeABCDE", 3, 4000},    // many equal hashes: keys decide
        {2, 1201, u"abcdefgXYZ", 4, 4000}, // mostly distinct hashes
        {3, 1, u"aAbB_", 5, 3000},         // one hash for all
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& r = rows[i];
        // The fixed seed repeats the same operations on each run, so the row and op numbers in a
        // failure message can be reproduced.
        std::mt19937 rng(r.seed);
        const std::u16string letters(r.letters);
        Map map(r.modulus);
        std::map<std::u16string, std::pair<std::u16string, int>> model; // folded key -> (key, value)
        std::vector<std::u16string> chain;                              // folded keys, insertion order
        // The expected number of spares is worked out from the operations alone and never read
        // from the map, so it checks the map's own count.
        uint64_t spares = 0;
        for (int op = 0; op < r.ops; ++op) {
            std::u16string key;
            const int len = 1 + int(rng() % uint32_t(r.maxLength));
            for (int c = 0; c < len; ++c)
                key += letters[rng() % letters.size()];
            const std::u16string folded = Lower(key);
            const int value = int(rng() % 1000);
            // Of 1000 values, 550 set a key, 350 remove one, 98 look one up and 2 empty the map,
            // so maps grow large between the rare clearings.
            const uint32_t what = rng() % 1000;
            // Looked up before the map is touched, so it tells whether the key was there when the
            // operation began.
            auto found = model.find(folded);
            if (what < 550) {
                bool inserted = false;
                Entry* e = map.SetAt(Key(key.c_str()), value, &inserted);
                ASSERT_NE(e, nullptr) << "row " << i << " op " << op;
                EXPECT_EQ(inserted, found == model.end()) << "row " << i << " op " << op;
                if (found == model.end()) {
                    model[folded] = {key, value};
                    chain.push_back(folded);
                    // A new key uses up a spare if there is one: 2 spares become 1, and 0 stay 0
                    // because a new entry is allocated.
                    spares = spares ? spares - 1 : 0;
                } else {
                    // Only the value changes; the stored key stays the first spelling, which the
                    // lookups below compare with the map's.
                    found->second.second = value;
                    // Overwriting takes an entry for the probe and then hands it to the spares.
                    // From 0 spares one is allocated and 1 remains; from 3 one is borrowed and
                    // returned, leaving 3.
                    spares = spares ? spares : 1;
                }
            } else if (what < 900) {
                int out = -1;
                const bool removed = map.RemoveKey(Key(key.c_str()), &out);
                EXPECT_EQ(removed, found != model.end()) << "row " << i << " op " << op;
                if (found != model.end()) {
                    EXPECT_EQ(out, found->second.second) << "row " << i << " op " << op;
                    model.erase(found);
                    for (size_t c = 0; c < chain.size(); ++c)
                        if (chain[c] == folded) {
                            // A folded key stands in this vector at most once, so the search can
                            // stop here. Setting the key again later appends it at the end, as the
                            // map does.
                            chain.erase(chain.begin() + long(c));
                            break;
                        }
                    ++spares;
                }
            } else if (what < 998) {
                Entry* e = map.Lookup(Key(key.c_str()));
                EXPECT_EQ(e != nullptr, found != model.end()) << "row " << i << " op " << op;
            } else {
                map.RemoveAll();
                model.clear();
                chain.clear();
                spares = 0;
            }

            bool balanced = true;
            CheckBalance(map.GetRoot(), balanced);
            ASSERT_TRUE(balanced) << "row " << i << " op " << op;
            std::vector<const Entry*> order;
            InOrder(map.GetRoot(), order);
            ASSERT_EQ(order.size(), model.size()) << "row " << i << " op " << op;
            ASSERT_EQ(map.GetCount(), model.size()) << "row " << i << " op " << op;
            for (size_t k = 0; k < order.size(); ++k) {
                const Entry* e = order[k];
                // The stored hash must equal a freshly computed one, or the search would go down
                // the wrong side of the tree.
                ASSERT_EQ(e->hash, GuTStringHasherNoCase::encode(e->key, r.modulus)) << "row " << i << " op " << op;
                if (k > 0) {
                    const Entry* p = order[k - 1];
                    // Strictly ascending, by hash and then by case-blind key, so two entries that
                    // differ only in case would fail here as well.
                    const bool ascending = p->hash < e->hash || (p->hash == e->hash && GuWcsICmp(p->key, e->key) < 0);
                    ASSERT_TRUE(ascending) << "row " << i << " op " << op << " at " << k;
                }
            }
            for (const auto& m : model) {
                // The lookup uses the folded key, yet the entry found must show the spelling first
                // inserted.
                const Entry* e = map.Lookup(Key(m.first.c_str()));
                ASSERT_NE(e, nullptr) << "row " << i << " op " << op;
                ASSERT_EQ(Text(e->key), m.second.first) << "row " << i << " op " << op;
                ASSERT_EQ(e->value, m.second.second) << "row " << i << " op " << op;
            }
            size_t c = 0;
            for (Entry* e = map.GetFirst(); e; e = map.GetNext(e), ++c)
                ASSERT_TRUE(c < chain.size() && Lower(Text(e->key)) == chain[c]) << "row " << i << " op " << op;
            // The loop above catches an entry too many or out of place; this catches a chain that
            // ends too early.
            ASSERT_EQ(c, chain.size()) << "row " << i << " op " << op;
            ASSERT_EQ(map.GetSpareCount(), spares) << "row " << i << " op " << op;
            // Every block out is an entry (chained or spare) or a spare list node.
            ASSERT_EQ(uint64_t(EntryAllocator::s_live), model.size() + 2 * spares) << "row " << i << " op " << op;
        }
    }
}

// Keys that are not text: the order comes from the hasher's Compare on the
// entries' keys.
class IdHasher {
public:
    // With modulus 10 the keys 13 and 23 both give 3, so Compare has to tell them apart.
    static uint64_t encode(uint64_t key, uint64_t n) { return key % n; }
    // Compared and not subtracted, because the difference of two unsigned 64-bit keys has no sign
    // and may not fit an int.
    static int Compare(uint64_t a, uint64_t b) { return a == b ? 0 : (a < b ? -1 : 1); }
};

TEST_F(GuAVLMapTest, KeysWithoutText)
{
    typedef GuAVLMapTempl<uint64_t, int, IdHasher, EntryAllocator> IdMap;
    IdMap map(10);
    // 7 and 201 share no factor, so k * 7 % 201 gives each key from 1 to 200 once in a scattered
    // order: 7, 14, up to 196, then 2, 9 and so on.
    for (uint64_t k = 1; k <= 200; ++k)
        ASSERT_NE(map.SetAt(k * 7 % 201, int(k)), nullptr) << "key " << k;
    // Key 0 was never inserted, so the first call is a miss; the other 100 calls remove the even
    // keys and leave the 100 odd ones.
    for (uint64_t k = 0; k <= 200; k += 2)
        map.RemoveKey(k);
    bool balanced = true;
    CheckBalance(map.GetRoot(), balanced);
    EXPECT_TRUE(balanced);
    std::vector<const IdMap::Entry*> order;
    InOrder(map.GetRoot(), order);
    ASSERT_EQ(order.size(), 100u);
    EXPECT_EQ(map.GetCount(), 100u);
    for (size_t i = 1; i < order.size(); ++i) {
        const auto* p = order[i - 1];
        const auto* e = order[i];
        EXPECT_TRUE(p->hash < e->hash || (p->hash == e->hash && p->key < e->key)) << "at " << i;
    }
    for (uint64_t k = 1; k <= 200; ++k)
        EXPECT_EQ(map.Lookup(k) != nullptr, k % 2 == 1) << "key " << k;
}

// An INI-style map: keys and values are strings of their own allocator; the
// destructor frees every entry, spare and list node.
TEST_F(GuAVLMapTest, StringValuesReleased)
{
    {
        // The inner block ends the map's life before the live count is read after it.
        GuAVLMapTempl<Key, Key, GuTStringHasherNoCase, EntryAllocator> section(149);
        section.SetAt(Key(u"Path"), Key(u"C:\\Program Files\\duvuro"));
        // Finds the entry made for "Path" and replaces its string value, so the first string has
        // to be released along the way.
        section.SetAt(Key(u"PATH"), Key(u"D:\\other"));
        section.SetAt(Key(u"Name"), Key(u"value"));
        Key out;
        // The value is handed out before the entry becomes a spare, and it must still be readable
        // in the caller's own string.
        EXPECT_TRUE(section.RemoveKey(Key(u"name"), &out));
        EXPECT_EQ(Text(out), u"value");
        auto* e = section.Lookup(Key(u"path"));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(Text(e->value), u"D:\\other");
    }
    EXPECT_EQ(EntryAllocator::s_live, 0);
}

} // namespace
