// Tests of the hash map, its hashers and its cursor.
#include "duvuro/gumap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "duvuro/gucrtallocator.h"
#include "duvuro/gustring.h"
#include "duvuro/gutstring.h"
#include "duvuro/test_allocators.h"

namespace {

typedef testalloc::CountingAllocator<struct MapBlocks> CountingAllocator;

typedef GuTMap<uint64_t, int, GuTMapPtrHasher, CountingAllocator> IdMap;
typedef GuTMap<GuString, GuString, GuTMapStringHasherNoCase, CountingAllocator> TextMap;
typedef GuTMap<GuString, int, GuTMapStringHasher, GuCRTAllocator> CaseMap;
typedef GuTMap<const GWCHAR*, int, GuTMapStringHasherNoCase, GuCRTAllocator> PtrKeyMap;

std::u16string Text(const GWCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

// The keys in the cursor's order.
template <class Map>
std::vector<uint64_t> Walk(Map& map)
{
    std::vector<uint64_t> out;
    GuTMapIterator<uint64_t, int, GuTMapPtrHasher, CountingAllocator> it(&map);
    for (; it.GetCurrent(); it.MoveNext())
        out.push_back(it.GetKey());
    return out;
}

class GuTMapTest : public ::testing::Test {
protected:
    void SetUp() override { CountingAllocator::Reset(); }
    void TearDown() override { EXPECT_EQ(CountingAllocator::s_live, 0) << "blocks left out"; }
};

TEST(GuTMapHasherTest, HashValues)
{
    struct Row {
        const char* hasher;
        const GWCHAR* key;
        uint64_t n;
        uint64_t expected;
    };
    const Row rows[] = {
        {"case", u"AB", 89, 37}, // 393 mod 89
        {"case", u"ab", 89, 51}, // 585 mod 89
        {"case", u"", 89, 0},
        {"nocase", u"AB", 89, 51}, // folded: 585 mod 89
        {"nocase", u"ab", 89, 51},
        {"nocase", u"aB", 149, 138}, // 585 mod 149
        {"nocase-ptr", u"Ab", 89, 51},
        {"nocase-ptr", nullptr, 89, 0},
        {"tstring", u"AB", 89, 51},
        {"tstring", u"aB", 1201, 585},
        {"running", u"AB", 89, 37}, // 195 mod 89 = 17, (17 + 198) mod 89 = 37
        {"running", u"", 89, 0},
        {"running", u"AB", 0, 0},
        {"nocase", u"\u00C4", 1000, 3 * 0xC4}, // only ASCII letters fold
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& r = rows[i];
        const std::string h = r.hasher;
        uint64_t got = ~uint64_t(0);
        if (h == "case")
            got = GuTMapStringHasher::encode(GuString(r.key), r.n);
        else if (h == "nocase")
            got = GuTMapStringHasherNoCase::encode(GuString(r.key), r.n);
        else if (h == "nocase-ptr")
            got = GuTMapStringHasherNoCase::encode(r.key, r.n);
        else if (h == "tstring")
            got = GuTStringHasherNoCase::encode(GuTString<GWCHAR>(r.key), r.n);
        else if (h == "running")
            got = uint64_t(GuStringHasher::Hash(GuString(r.key), int(r.n)));
        EXPECT_EQ(got, r.expected) << "row " << i << " " << h;
    }
    const uint64_t ids[][3] = {{1000, 89, 21}, {88, 89, 88}, {89, 89, 0}, {~uint64_t(0), 89, 66}, {5, 0, 5}};
    for (size_t i = 0; i < sizeof ids / sizeof ids[0]; ++i)
        EXPECT_EQ(GuTMapPtrHasher::encode(ids[i][0], ids[i][1]), ids[i][2]) << "id row " << i;
}

// Each case-blind hasher folds exactly as its comparison does: two keys it
// calls equal hash alike, and the fold stops at the ASCII letters.
TEST(GuTMapHasherTest, CaseBlindFoldAgreesWithComparison)
{
    struct Row {
        const GWCHAR* a;
        const GWCHAR* b;
        bool equal;
    };
    const Row rows[] = {
        {u"Name", u"NAME", true}, {u"z", u"Z", true},  {u"a_b", u"A_B", true},
        {u"@", u"`", false},      {u"[", u"{", false}, {u"\u00C4", u"\u00E4", false},
        {u"key", u"keys", false}, {u"", u"", true},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& r = rows[i];
        const GuString a(r.a), b(r.b);
        EXPECT_EQ(GuTMapStringHasherNoCase::compare(a, b) == 0, r.equal) << "row " << i;
        EXPECT_EQ(GuTMapStringHasherNoCase::compare(r.a, r.b) == 0, r.equal) << "row " << i;
        EXPECT_EQ(GuTStringHasherNoCase::Compare(GuTString<GWCHAR>(r.a), GuTString<GWCHAR>(r.b)) == 0, r.equal)
            << "row " << i;
        if (r.equal) {
            EXPECT_EQ(GuTMapStringHasherNoCase::encode(a, 89), GuTMapStringHasherNoCase::encode(b, 89)) << "row " << i;
            EXPECT_EQ(GuTMapStringHasherNoCase::encode(r.a, 89), GuTMapStringHasherNoCase::encode(r.b, 89))
                << "row " << i;
            EXPECT_EQ(GuTStringHasherNoCase::encode(GuTString<GWCHAR>(r.a), 89),
                      GuTStringHasherNoCase::encode(GuTString<GWCHAR>(r.b), 89))
                << "row " << i;
        }
        // The case-sensitive hasher tells them apart unless they are the same text.
        EXPECT_EQ(GuTMapStringHasher::compare(a, b) == 0, Text(r.a) == Text(r.b)) << "row " << i;
    }
    const GuString same(u"x");
    EXPECT_EQ(GuTMapStringHasher::compare(same, same), 0);
    EXPECT_TRUE(GuStringHasher::IsEqual(same, GuString(u"x")));
    EXPECT_FALSE(GuStringHasher::IsEqual(same, GuString(u"X")));
}

// Nodes come in blocks of max(10, 3/4 of the bucket count) nodes; the
// key after a block's last node makes the next block.
TEST_F(GuTMapTest, BlockGrowth)
{
    struct Row {
        uint64_t buckets;
        uint64_t perBlock;
    };
    const Row rows[] = {{89, 66}, {100, 75}, {13, 10}, {10, 10}, {1, 10}, {1201, 900}};
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& r = rows[i];
        IdMap map;
        ASSERT_TRUE(map.Rehash(r.buckets, true)) << "row " << i;
        EXPECT_EQ(map.GetNodesPerBlock(), 0u) << "row " << i;
        const int buckets = CountingAllocator::s_live;
        for (uint64_t k = 0; k < r.perBlock; ++k)
            ASSERT_NE(map.SetAt(k * 7, int(k)), nullptr) << "row " << i << " key " << k;
        EXPECT_EQ(map.GetNodesPerBlock(), r.perBlock) << "row " << i;
        EXPECT_EQ(CountingAllocator::s_live - buckets, 1) << "row " << i << ": one block holds them all";
        // Replacing a value takes no node.
        map.SetAt(0, -1);
        EXPECT_EQ(CountingAllocator::s_live - buckets, 1) << "row " << i;
        ASSERT_NE(map.SetAt(r.perBlock * 7, 0), nullptr) << "row " << i;
        EXPECT_EQ(CountingAllocator::s_live - buckets, 2) << "row " << i << ": the next key makes a block";
        EXPECT_EQ(map.GetCount(), r.perBlock + 1) << "row " << i;
        int v = 0;
        EXPECT_TRUE(map.Lookup(0, v)) << "row " << i;
        EXPECT_EQ(v, -1) << "row " << i;
    }
}

// The cursor walks buckets in index order and each chain from its head, the
// newest key of a bucket first; Rehash with keep re-enters the old chains in
// that order, each node at the head of its new chain.
TEST_F(GuTMapTest, BucketOrderAndRehash)
{
    IdMap map;
    ASSERT_TRUE(map.Rehash(5, true));
    for (uint64_t k : {7, 2, 12, 3, 5})
        ASSERT_NE(map.SetAt(k, int(k)), nullptr);
    EXPECT_EQ(Walk(map), (std::vector<uint64_t>{5, 12, 2, 7, 3}));

    // Old walk 5, 12, 2, 7, 3 into 4 buckets: 5 -> b1, 12 -> b0, 2 -> b2,
    // 7 -> b3, 3 -> b3 (before 7).
    typename IdMap::Node* seven = map.Lookup(7);
    ASSERT_TRUE(map.Rehash(4, true));
    EXPECT_EQ(map.GetCount(), 5u);
    EXPECT_EQ(Walk(map), (std::vector<uint64_t>{12, 5, 2, 3, 7}));
    EXPECT_EQ(map.Lookup(7), seven) << "nodes are re-entered, not copied";

    // Without keep the entries leave; their nodes serve the next keys, so no
    // block is made for them.
    const int before = CountingAllocator::s_made;
    ASSERT_TRUE(map.Rehash(3, false));
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_EQ(map.Lookup(7), nullptr);
    EXPECT_TRUE(Walk(map).empty());
    const int arrays = 1; // the new bucket array
    for (uint64_t k = 100; k < 100 + 10; ++k)
        ASSERT_NE(map.SetAt(k, 0), nullptr);
    EXPECT_EQ(CountingAllocator::s_made - before, arrays) << "dropped nodes are reused";
    EXPECT_EQ(map.GetCount(), 10u);
}

TEST_F(GuTMapTest, RehashZeroAndFailures)
{
    IdMap map;
    EXPECT_FALSE(map.Rehash(0, true)) << "no buckets yet";
    EXPECT_EQ(map.SetAt(1, 1), nullptr) << "no buckets: no entry";
    EXPECT_FALSE(map.RemoveKey(1));
    EXPECT_EQ(map.Lookup(1), nullptr);

    ASSERT_TRUE(map.Rehash(89, true));
    map.SetAt(1, 1);
    CountingAllocator::s_refuse = true;
    EXPECT_FALSE(map.Rehash(200, true)) << "bucket array refused";
    EXPECT_EQ(map.GetBucketCount(), 89u);
    EXPECT_EQ(map.GetCount(), 1u);
    for (uint64_t k = 2; k <= 66; ++k)
        ASSERT_NE(map.SetAt(k, 0), nullptr) << "free nodes need no allocation";
    EXPECT_EQ(map.SetAt(67, 0), nullptr) << "block refused";
    EXPECT_EQ(map.GetCount(), 66u);
    EXPECT_EQ(map.Lookup(67), nullptr);
    CountingAllocator::s_refuse = false;

    EXPECT_TRUE(map.Rehash(0, true));
    EXPECT_EQ(CountingAllocator::s_live, 0);
    EXPECT_EQ(map.GetBucketCount(), 0u);
    EXPECT_EQ(map.GetNodesPerBlock(), 0u);
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_EQ(map.SetAt(1, 1), nullptr);
    EXPECT_FALSE(map.Rehash(0, true));
}

TEST_F(GuTMapTest, RemoveAllKeepsBuckets)
{
    TextMap map;
    map.RemoveAll(); // nothing without buckets
    ASSERT_TRUE(map.Rehash(89, true));
    const int buckets = CountingAllocator::s_live;
    for (int i = 0; i < 100; ++i) {
        GuString key;
        key.Format(u"key number %d with a text long enough to own a block", i);
        ASSERT_NE(map.SetAt(key, key), nullptr);
    }
    map.RemoveAll();
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_EQ(map.GetBucketCount(), 89u);
    EXPECT_EQ(CountingAllocator::s_live, buckets) << "every block freed";
    EXPECT_EQ(map.Lookup(GuString(u"key number 1 with a text long enough to own a block")), nullptr);
    ASSERT_NE(map.SetAt(GuString(u"again"), GuString(u"1")), nullptr);
    EXPECT_EQ(map.GetCount(), 1u);
}

// The case-blind maps keep one entry per key whatever its case: the value is
// replaced, the key stays as first written.
TEST(GuTMapCaseTest, KeyDifferingInCaseReplaces)
{
    GuTMap<GuString, GuString, GuTMapStringHasherNoCase, GuCRTAllocator> text;
    ASSERT_TRUE(text.Rehash(89, true));
    auto* first = text.SetAt(GuString(u"Unknown"), GuString(u"inconnu"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(text.SetAt(GuString(u"UNKNOWN"), GuString(u"unbekannt")), first);
    EXPECT_EQ(text.GetCount(), 1u);
    EXPECT_EQ(Text(first->key), u"Unknown");
    GuString value;
    EXPECT_TRUE(text.Lookup(GuString(u"unknown"), value));
    EXPECT_EQ(Text(value), u"unbekannt");

    PtrKeyMap names;
    ASSERT_TRUE(names.Rehash(89, true));
    const GWCHAR* owned = u"GuLocDictionary";
    auto* node = names.SetAt(owned, 1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->key, owned) << "the pointer is stored, not copied";
    EXPECT_EQ(names.SetAt(u"GULOCDICTIONARY", 2), node);
    EXPECT_EQ(names.GetCount(), 1u);
    EXPECT_EQ(node->key, owned);
    EXPECT_EQ(node->value, 2);

    CaseMap exact;
    ASSERT_TRUE(exact.Rehash(89, true));
    exact.SetAt(GuString(u"Unknown"), 1);
    exact.SetAt(GuString(u"UNKNOWN"), 2);
    EXPECT_EQ(exact.GetCount(), 2u) << "the case-sensitive map keeps both";
}

// RemoveKey unlinks the entry wherever it stands in its chain and puts its
// node on the free chain, where the next new key finds it.
TEST_F(GuTMapTest, RemoveKeyReusesFreeChain)
{
    // One bucket: the chain is 30, 20, 10 (newest first).
    for (int position = 0; position < 3; ++position) {
        IdMap map;
        ASSERT_TRUE(map.Rehash(1, true));
        for (uint64_t k : {10, 20, 30})
            map.SetAt(k, int(k));
        const uint64_t victim = 30 - 10 * uint64_t(position);
        typename IdMap::Node* node = map.Lookup(victim);
        const int made = CountingAllocator::s_made;
        int value = 0;
        EXPECT_TRUE(map.RemoveKey(victim, &value)) << "position " << position;
        EXPECT_EQ(value, int(victim)) << "position " << position;
        EXPECT_FALSE(map.RemoveKey(victim)) << "position " << position;
        EXPECT_EQ(map.Lookup(victim), nullptr) << "position " << position;
        EXPECT_EQ(map.GetCount(), 2u) << "position " << position;
        std::vector<uint64_t> rest;
        for (uint64_t k : {30, 20, 10})
            if (k != victim)
                rest.push_back(k);
        EXPECT_EQ(Walk(map), rest) << "position " << position;

        EXPECT_EQ(map.SetAt(99, 9), node) << "position " << position << ": the freed node comes back first";
        EXPECT_EQ(CountingAllocator::s_made, made) << "position " << position;
        EXPECT_EQ(map.GetCount(), 3u) << "position " << position;
    }

    // A removed string key gives its text back at once.
    TextMap text;
    ASSERT_TRUE(text.Rehash(89, true));
    text.SetAt(GuString(u"a key long enough to own a block of its own"), GuString(u"v"));
    EXPECT_FALSE(text.RemoveKey(GuString(u"other")));
    EXPECT_TRUE(text.RemoveKey(GuString(u"A KEY LONG ENOUGH TO OWN A BLOCK OF ITS OWN")));
    EXPECT_TRUE(text.IsEmpty());
}

// A move leaves the source without buckets and the target with everything.
TEST_F(GuTMapTest, MoveTakesOverStorage)
{
    IdMap a;
    ASSERT_TRUE(a.Rehash(89, true));
    a.SetAt(5, 50);
    IdMap b(std::move(a));
    EXPECT_EQ(a.GetBucketCount(), 0u);
    EXPECT_EQ(a.Lookup(5), nullptr);
    int v = 0;
    EXPECT_TRUE(b.Lookup(5, v));
    EXPECT_EQ(v, 50);
    IdMap c;
    ASSERT_TRUE(c.Rehash(7, true));
    c.SetAt(1, 1);
    c = std::move(b);
    EXPECT_EQ(c.GetBucketCount(), 89u);
    EXPECT_EQ(c.Lookup(1), nullptr);
    EXPECT_NE(c.Lookup(5), nullptr);
}

} // namespace
