// The maps against their peers: GuTMap lookups and inserts against
// std::unordered_map (same bucket count; for text keys the same hash and
// equality too) and absl::flat_hash_map (its own hashing), and the AVL map
// against std::map with the same case-blind order of keys. Groups are named
// "<case>_<size>/<implementation>"; the program ends with the time ratios.
#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench_ratio.h"
#include "duvuro/guavlmap.h"
#include "duvuro/gucrtallocator.h"
#include "duvuro/gumap.h"
#include "duvuro/gupagealloc.h"
#include "duvuro/gustring.h"
#include "duvuro/gutstring.h"
#include "duvuro/guwstr.h"

namespace {

typedef GuTMap<uint64_t, uint64_t, GuTMapPtrHasher, GuCRTAllocator> IdMap;
typedef GuTMap<GuString, uint64_t, GuTMapStringHasherNoCase, GuCRTAllocator> TextMap;
typedef GuTString<GWCHAR> Key;
typedef GuAVLMapTempl<Key, uint64_t, GuTStringHasherNoCase, GuCRTAllocator> AvlMap;
typedef std::unordered_map<uint64_t, uint64_t> StdIdMap;
typedef absl::flat_hash_map<uint64_t, uint64_t> AbslIdMap;

// The INI section map's modulus.
const uint64_t kAvlModulus = 1201;

// The case-blind hash and equality of GuTMapStringHasherNoCase, for the
// standard peer, so that both tables see the same chains.
struct NoCaseHash {
    size_t operator()(const std::u16string& s) const
    {
        return size_t(duvuro::detail::MapTextSumNoCase(s.data(), s.size()));
    }
};
struct NoCaseEqual {
    bool operator()(const std::u16string& a, const std::u16string& b) const
    {
        return GuWcsICmp(a.c_str(), b.c_str()) == 0;
    }
};
struct NoCaseLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const
    {
        return GuWcsICmp(a.c_str(), b.c_str()) < 0;
    }
};

// A word with the ASCII letters folded as the case-blind maps fold them.
std::u16string Folded(std::u16string s)
{
    for (GWCHAR& c : s)
        c = GuWToLower(c);
    return s;
}

// Keys of one size, made once: random 64-bit ids, and words of 8 to 24
// letters of both cases, distinct without regard to case; probe orders are
// shuffled so that lookups do not follow insertion order.
struct Ids {
    std::vector<uint64_t> keys, probes;
};
struct Words {
    std::vector<std::u16string> keys, probes;
    std::vector<GuString> texts, textProbes;
    std::vector<Key> avlKeys, avlProbes;
};

std::vector<size_t> Shuffled(size_t n, std::mt19937_64& rng)
{
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    return order;
}

const Ids& IdsOf(size_t n)
{
    static std::map<size_t, std::unique_ptr<Ids>> cache;
    std::unique_ptr<Ids>& slot = cache[n];
    if (slot)
        return *slot;
    slot.reset(new Ids);
    Ids& k = *slot;
    std::mt19937_64 rng(n);
    std::unordered_set<uint64_t> seen;
    while (k.keys.size() < n) {
        const uint64_t id = rng();
        if (seen.insert(id).second)
            k.keys.push_back(id);
    }
    for (size_t i : Shuffled(n, rng))
        k.probes.push_back(k.keys[i]);
    return k;
}

const Words& WordsOf(size_t n)
{
    static std::map<size_t, std::unique_ptr<Words>> cache;
    std::unique_ptr<Words>& slot = cache[n];
    if (slot)
        return *slot;
    slot.reset(new Words);
    Words& k = *slot;
    std::mt19937_64 rng(n);
    std::unordered_set<std::u16string> seen;
    while (k.keys.size() < n) {
        std::u16string w;
        const size_t len = 8 + rng() % 17;
        for (size_t i = 0; i < len; ++i) {
            const unsigned c = unsigned(rng() % 52);
            w += GWCHAR(c < 26 ? u'a' + c : u'A' + (c - 26));
        }
        if (seen.insert(Folded(w)).second)
            k.keys.push_back(w);
    }
    for (size_t i : Shuffled(n, rng))
        k.probes.push_back(k.keys[i]);
    k.texts.reserve(n);
    k.textProbes.reserve(n);
    k.avlKeys.reserve(n);
    k.avlProbes.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        k.texts.emplace_back(k.keys[i].c_str());
        k.textProbes.emplace_back(k.probes[i].c_str());
        k.avlKeys.emplace_back(k.keys[i].c_str());
        k.avlProbes.emplace_back(k.probes[i].c_str());
    }
    return k;
}

// The standard table's bucket count for n keys; GuTMap is given the same.
size_t BucketsFor(size_t n)
{
    std::unordered_map<uint64_t, uint64_t> probe;
    probe.rehash(n);
    return probe.bucket_count();
}

// ---- GuTMap with id keys -------------------------------------------------------------------

void IdInsertDuvuro(benchmark::State& state, size_t n)
{
    const Ids& k = IdsOf(n);
    const size_t buckets = BucketsFor(n);
    for (auto _ : state) {
        IdMap map;
        map.Rehash(buckets, true);
        for (size_t i = 0; i < n; ++i)
            map.SetAt(k.keys[i], i);
        benchmark::DoNotOptimize(map.GetCount());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

// The peers, std::unordered_map and absl::flat_hash_map, each reserved for
// n keys (for the standard table the same buckets as rehash(n)).
template <class Map>
void IdInsertPeer(benchmark::State& state, size_t n)
{
    const Ids& k = IdsOf(n);
    for (auto _ : state) {
        Map map;
        map.reserve(n);
        for (size_t i = 0; i < n; ++i)
            map[k.keys[i]] = i;
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

void IdFindDuvuro(benchmark::State& state, size_t n)
{
    const Ids& k = IdsOf(n);
    IdMap map;
    map.Rehash(BucketsFor(n), true);
    for (size_t i = 0; i < n; ++i)
        map.SetAt(k.keys[i], i);
    for (auto _ : state) {
        uint64_t sum = 0;
        for (uint64_t id : k.probes)
            sum += map.Lookup(id)->value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

template <class Map>
void IdFindPeer(benchmark::State& state, size_t n)
{
    const Ids& k = IdsOf(n);
    Map map;
    map.reserve(n);
    for (size_t i = 0; i < n; ++i)
        map[k.keys[i]] = i;
    for (auto _ : state) {
        uint64_t sum = 0;
        for (uint64_t id : k.probes)
            sum += map.find(id)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

// ---- GuTMap with case-blind text keys ----------------------------------------------------
// The sum hash gives a few thousand distinct values for these words, so
// chains lengthen with the key count whatever the bucket count; the
// standard peer shares the hash and sees the same chains. absl is given its
// own hash over keys folded in advance, as a reference.

void TextInsertDuvuro(benchmark::State& state, size_t n)
{
    const Words& k = WordsOf(n);
    const size_t buckets = BucketsFor(n);
    for (auto _ : state) {
        TextMap map;
        map.Rehash(buckets, true);
        for (size_t i = 0; i < n; ++i)
            map.SetAt(k.texts[i], i);
        benchmark::DoNotOptimize(map.GetCount());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

void TextInsertStd(benchmark::State& state, size_t n)
{
    const Words& k = WordsOf(n);
    for (auto _ : state) {
        std::unordered_map<std::u16string, uint64_t, NoCaseHash, NoCaseEqual> map;
        map.rehash(n);
        for (size_t i = 0; i < n; ++i)
            map[k.keys[i]] = i;
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

void TextInsertAbsl(benchmark::State& state, size_t n)
{
    const Words& k = WordsOf(n);
    for (auto _ : state) {
        absl::flat_hash_map<std::u16string, uint64_t> map;
        map.reserve(n);
        for (size_t i = 0; i < n; ++i)
            map[Folded(k.keys[i])] = i;
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

void TextFindDuvuro(benchmark::State& state, size_t n)
{
    const Words& k = WordsOf(n);
    TextMap map;
    map.Rehash(BucketsFor(n), true);
    for (size_t i = 0; i < n; ++i)
        map.SetAt(k.texts[i], i);
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const GuString& key : k.textProbes)
            sum += map.Lookup(key)->value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

void TextFindStd(benchmark::State& state, size_t n)
{
    const Words& k = WordsOf(n);
    std::unordered_map<std::u16string, uint64_t, NoCaseHash, NoCaseEqual> map;
    map.rehash(n);
    for (size_t i = 0; i < n; ++i)
        map[k.keys[i]] = i;
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const std::u16string& key : k.probes)
            sum += map.find(key)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

void TextFindAbsl(benchmark::State& state, size_t n)
{
    const Words& k = WordsOf(n);
    absl::flat_hash_map<std::u16string, uint64_t> map;
    map.reserve(n);
    for (size_t i = 0; i < n; ++i)
        map[Folded(k.keys[i])] = i;
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const std::u16string& key : k.probes)
            sum += map.find(Folded(key))->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

// ---- the AVL map against std::map --------------------------------------------------------

void AvlInsertDuvuro(benchmark::State& state, size_t n)
{
    const Words& k = WordsOf(n);
    for (auto _ : state) {
        AvlMap map(kAvlModulus);
        for (size_t i = 0; i < n; ++i)
            map.SetAt(k.avlKeys[i], i);
        benchmark::DoNotOptimize(map.GetRoot());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

void AvlInsertStd(benchmark::State& state, size_t n)
{
    const Words& k = WordsOf(n);
    for (auto _ : state) {
        std::map<std::u16string, uint64_t, NoCaseLess> map;
        for (size_t i = 0; i < n; ++i)
            map[k.keys[i]] = i;
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

void AvlFindDuvuro(benchmark::State& state, size_t n)
{
    const Words& k = WordsOf(n);
    AvlMap map(kAvlModulus);
    for (size_t i = 0; i < n; ++i)
        map.SetAt(k.avlKeys[i], i);
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const Key& key : k.avlProbes)
            sum += map.Lookup(key)->value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

void AvlFindStd(benchmark::State& state, size_t n)
{
    const Words& k = WordsOf(n);
    std::map<std::u16string, uint64_t, NoCaseLess> map;
    for (size_t i = 0; i < n; ++i)
        map[k.keys[i]] = i;
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const std::u16string& key : k.probes)
            sum += map.find(key)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

// The configuration of the system's AVL maps: entries and key texts carved
// from one page allocator of 2 MiB pages per INI file, released in bulk.
GuPageAllocator* g_pages = nullptr;
class PagePolicy {
public:
    static void* AllocateBytes(size_t n) { return g_pages->Allocate(n); }
    static void DeallocateBytes(void* p) { g_pages->Deallocate(p); }
    static void* ReallocateBytes(void* p, size_t n) { return g_pages->Reallocate(p, n); }
};
typedef GuTString<GWCHAR, GuTStringTraits<GWCHAR>, PagePolicy> PageKey;
typedef GuAVLMapTempl<PageKey, uint64_t, GuTStringHasherNoCase, PagePolicy> PageAvlMap;

void AvlPagesInsertDuvuro(benchmark::State& state, size_t n)
{
    const Words& k = WordsOf(n);
    for (auto _ : state) {
        GuPageAllocator pages(2097152, false, false);
        g_pages = &pages;
        {
            PageAvlMap map(kAvlModulus);
            for (size_t i = 0; i < n; ++i)
                map.SetAt(PageKey(k.avlKeys[i], size_t(k.avlKeys[i].GetLength())), i);
            benchmark::DoNotOptimize(map.GetRoot());
        }
        g_pages = nullptr;
    }
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

void AvlPagesInsertStd(benchmark::State& state, size_t n)
{
    const Words& k = WordsOf(n);
    for (auto _ : state) {
        std::map<std::u16string, uint64_t, NoCaseLess> map;
        for (size_t i = 0; i < n; ++i)
            map[std::u16string(k.keys[i])] = i;
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

typedef void (*Case)(benchmark::State&, size_t);

void Group(const std::string& group, size_t n, Case duvuro, Case peer, const char* peerName, Case second = nullptr,
           const char* secondName = nullptr)
{
    const std::string name = group + "_" + std::to_string(n);
    benchmark::RegisterBenchmark((name + "/duvuro").c_str(), duvuro, n)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((name + "/" + peerName).c_str(), peer, n)->Unit(benchmark::kMicrosecond);
    if (second)
        benchmark::RegisterBenchmark((name + "/" + secondName).c_str(), second, n)->Unit(benchmark::kMicrosecond);
}

void RegisterAll()
{
    for (size_t n : {size_t(1000), size_t(100000), size_t(1000000)}) {
        Group("tmap_id_insert", n, IdInsertDuvuro, IdInsertPeer<StdIdMap>, "std", IdInsertPeer<AbslIdMap>, "absl");
        Group("tmap_id_find", n, IdFindDuvuro, IdFindPeer<StdIdMap>, "std", IdFindPeer<AbslIdMap>, "absl");
        // A million words share a few thousand sums: chains of hundreds, the
        // same in both tables, would time string comparisons only. A tree of
        // a million string keys takes seconds per pass in either map, longer
        // than a CI run may.
        if (n <= 100000) {
            Group("tmap_text_insert", n, TextInsertDuvuro, TextInsertStd, "std", TextInsertAbsl, "absl");
            Group("tmap_text_find", n, TextFindDuvuro, TextFindStd, "std", TextFindAbsl, "absl");
            Group("avl_insert", n, AvlInsertDuvuro, AvlInsertStd, "std");
            Group("avl_find", n, AvlFindDuvuro, AvlFindStd, "std");
            // Each key first built as a string of its own, as a file's reader does.
            Group("avl_insert_inipages", n, AvlPagesInsertDuvuro, AvlPagesInsertStd, "std");
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    RegisterAll();
    return duvurobench::RunWithRatios(argc, argv);
}
