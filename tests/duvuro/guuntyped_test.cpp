// Tests of the untyped pointer array and the pooled pointer list, ending with
// a randomised run of both against std::vector and std::list.
#include "duvuro/guuntyped.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <list>
#include <random>
#include <string>
#include <vector>

namespace {

// Exercises GuArray and GuList on integers cast to pointers, which are compared but not
// dereferenced, and on small records where a test orders by content. Fill and Items turn plain
// values into an array and back, so tables can state whole contents. The array tests centre on the
// recorded sort order that getSort returns: sort sets it, some changes clear it, and searches by
// pointer must be right with or without it. The list tests cover positions, both link chains and
// the pooled blocks. Two seeded runs then apply the same steps to a standard container and compare
// after each one.
typedef std::vector<uintptr_t> Values;

void* P(uintptr_t v) { return reinterpret_cast<void*>(v); }

// Reads through a const reference, so looking at the items leaves the recorded sort order alone;
// elementAt, which hands out a writable slot, clears it.
Values Items(const GuArray& a)
{
    Values out;
    for (int i = 0; i < a.count(); ++i)
        out.push_back(reinterpret_cast<uintptr_t>(a[i]));
    return out;
}

Values Items(const GuList& l)
{
    Values out;
    // GetNext returns the item at pos and moves pos on, leaving it null after the last item, so
    // the loop needs no count.
    for (void* pos = l.GetHeadPosition(); pos;)
        out.push_back(reinterpret_cast<uintptr_t>(l.GetNext(pos)));
    return out;
}

// The same walked from the tail, reversed: both chains must agree.
Values ItemsBackwards(const GuList& l)
{
    Values out;
    for (void* pos = l.GetTailPosition(); pos;)
        out.insert(out.begin(), reinterpret_cast<uintptr_t>(l.GetPrev(pos)));
    return out;
}

// RemoveAll drops the items but keeps the growth step set earlier, which the copy test relies on.
// The values are added one by one, so no sort order is recorded afterwards, even when they happen
// to be rising.
void Fill(GuArray& a, const Values& values)
{
    a.RemoveAll();
    for (uintptr_t v : values)
        a.add(P(v));
}

// Items compared by the pointer values as numbers (what the key tables use).
int ByValue(void* a, void* b)
{
    // Compares instead of subtracting, because a 64-bit difference does not fit the int result.
    const uintptr_t x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Records compared by their key alone: equal keys at distinct addresses.
struct Rec {
    char key;
    // Left out of ByKey, so the tests can tell apart records that compare as equal.
    int tag;
};
int ByKey(void* a, void* b) { return static_cast<Rec*>(a)->key - static_cast<Rec*>(b)->key; }

// Writes each record as key, tag and a blank, such as "a1 b1 ", so one string shows both the order
// of the keys and which of several equal records stands where.
std::string Tags(const GuArray& a)
{
    std::string out;
    for (int i = 0; i < a.count(); ++i) {
        const Rec* r = static_cast<Rec*>(a[i]);
        out += r->key;
        out += char('0' + r->tag);
        out += ' ';
    }
    return out;
}

// Its low 32 bits are all zero, so code that cuts a pointer or a difference to 32 bits would
// confuse it with 0. The shift needs a 64-bit uintptr_t.
const uintptr_t k4G = uintptr_t(1) << 32;

// ---- GuArray: order, search and the address comparison ------------------------------------------

TEST(GuArray, SortByAddressAndFindByHalving)
{
    GuArray a;
    Fill(a, {30, 10, 20});
    a.sort(nullptr);
    EXPECT_EQ((Values{10, 20, 30}), Items(a));
    EXPECT_EQ(&GuArray::CmpPtr, a.getSort());
    EXPECT_EQ(1, a.getIndex(P(20)));
    EXPECT_EQ(-1, a.getIndex(P(25)));
    a.add(P(15));
    // The new 15 stands behind 30, so the order no longer holds. Had it stayed recorded, a halving
    // search would look for 15 below 20 and miss it at index 3.
    EXPECT_EQ(nullptr, a.getSort());
    EXPECT_EQ(3, a.getIndex(P(15)));
}

// Addresses 2 GiB and more apart: a difference cut to 32 bits would order
// 0x1_0000_0000 below 0x1 and lose both to the halving search.
TEST(GuArray, AddressesFarApartSortAndAreFound)
{
    // The third row holds 0x80000000 and the same value plus 4 GiB: their difference is exactly
    // 2^32, which cut to 32 bits is 0 and would make them equal. The last row adds the highest
    // address, which read as a signed number would be -1 and sort first.
    const Values rows[] = {
        {k4G, 1},
        {1, k4G, 0x80000001u},
        {0x80000000u, 0, 0x7FFFFFFFu, k4G + 0x80000000u},
        {~uintptr_t(0), 5, k4G * 3, k4G * 3 + 1, 0x100},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GuArray a;
        Fill(a, rows[i]);
        a.sort(nullptr);
        Values expected = rows[i];
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, Items(a)) << "row " << i;
        for (size_t k = 0; k < expected.size(); ++k)
            EXPECT_EQ(int(k), a.getIndex(P(expected[k]))) << "row " << i << " item " << k;
        // Removing the greatest item leaves the rest in order, so the lookup after it still
        // searches a sorted array and must report the item as gone.
        EXPECT_TRUE(a.remove(P(expected.back()))) << "row " << i;
        EXPECT_EQ(-1, a.getIndex(P(expected.back()))) << "row " << i;
    }
    // 1 - 0x100000000 has 1 as its low 32 bits, so a cut difference would be positive and give the
    // wrong sign.
    EXPECT_LT(GuArray::CmpPtr(P(1), P(k4G)), 0);
    EXPECT_GT(GuArray::CmpPtr(P(k4G), P(1)), 0);
    EXPECT_GT(GuArray::CmpPtr(P(~uintptr_t(0)), P(0)), 0);
    EXPECT_EQ(0, GuArray::CmpPtr(P(k4G), P(k4G)));
}

// Shell's method is not stable: which of the items with equal keys comes
// first, and so which one removeDuplicates keeps, follows from its gaps.
TEST(GuArray, ShellSortOrderOfEqualItems)
{
    Rec a1{'a', 1}, b1{'b', 1}, a2{'a', 2}, a3{'a', 3};
    GuArray a;
    for (Rec* r : {&a1, &b1, &a2, &a3})
        a.add(r);
    GuArray companion;
    Fill(companion, {0, 1, 2, 3});
    // Every exchange in the array is repeated in the companion. Here b1 and a3, two slots apart,
    // change places, which already orders the keys and puts a3 before a2; the companion's 1 and 3
    // move the same way, giving 0, 3, 2, 1.
    a.sort(ByKey, companion);
    EXPECT_EQ("a1 a3 a2 b1 ", Tags(a));
    EXPECT_EQ((Values{0, 3, 2, 1}), Items(companion));
    EXPECT_EQ(nullptr, companion.getSort());

    GuArray removed;
    // With a null comparison the recorded one, ByKey, decides what is equal. By address the four
    // records are all different and nothing would be dropped. The result counts the dropped items.
    EXPECT_EQ(2, a.removeDuplicates(nullptr, removed, false));
    EXPECT_EQ("a1 b1 ", Tags(a));
    // The dropped records come back, not the kept one, so the caller can
    // release them.
    EXPECT_EQ("a3 a2 ", Tags(removed));

    // A companion shorter than the array takes no exchange, and neither
    // does the array.
    GuArray b, shortCompanion;
    for (Rec* r : {&b1, &a1, &a2})
        b.add(r);
    Fill(shortCompanion, {7, 8});
    // Two companion items cannot follow exchanges among three, so the call leaves the order as it
    // was and records no comparison.
    b.sort(ByKey, shortCompanion);
    EXPECT_EQ("b1 a1 a2 ", Tags(b));
    EXPECT_EQ(nullptr, b.getSort());
    // The array as its own companion sorts once.
    b.sort(ByKey, b);
    EXPECT_EQ("a1 a2 b1 ", Tags(b));
}

// After a custom sort the items are in no address order: the searches by
// pointer find every item all the same.
TEST(GuArray, FindAfterCustomSort)
{
    Rec recs[5] = {{'e', 0}, {'d', 1}, {'c', 2}, {'b', 3}, {'a', 4}}; // keys fall as addresses rise
    GuArray a;
    for (Rec& r : recs)
        a.add(&r);
    // Sorting by key puts the records in falling address order, so a halving search by address
    // would turn the wrong way at nearly every step. The record at recs[i] ends up at index 4 - i.
    a.sort(ByKey);
    ASSERT_EQ("a4 b3 c2 d1 e0 ", Tags(a));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(4 - i, a.getIndex(&recs[i])) << "record " << i;
    // The two numbers limit the search to a range of indexes, and an upper limit beyond the last
    // item is accepted. recs[4] is at index 0, before the range starting at 1, and recs[0] is at
    // index 4, beyond the limit of 3.
    EXPECT_EQ(1, a.getIndex(&recs[3], 1, 99));
    EXPECT_EQ(-1, a.getIndex(&recs[4], 1, 99));
    EXPECT_EQ(-1, a.getIndex(&recs[0], 0, 3));
    EXPECT_TRUE(a.remove(&recs[2]));
    EXPECT_EQ("a4 b3 d1 e0 ", Tags(a));
    EXPECT_EQ(ByKey, a.getSort());
    // c2 takes the slot of a4 and now stands before b3, so the order by key no longer holds and
    // must be forgotten. The removal above left the other records in their relative order and kept
    // it.
    EXPECT_TRUE(a.replaceElement(&recs[4], &recs[2]));
    EXPECT_EQ("c2 b3 d1 e0 ", Tags(a));
    EXPECT_EQ(nullptr, a.getSort());
}

TEST(GuArray, ReplaceElement)
{
    const uintptr_t p = 10, q = 20, r = 30, s = 40;
    struct Row {
        Values items;
        bool sorted;
        uintptr_t from, to;
        bool result;
        Values expected;
        // The values rise from p to s. Writing s over both p's of the sorted row gives 40, 40, 20,
        // 30, so the order is lost; replacing p by r, which is already there, only removes the p's
        // and leaves 20, 30 in order. A call that changes nothing keeps it too.
        bool keepsOrder; // of a sorted array: a removal keeps it, a replacement not
    } rows[] = {
        {{p, q, p, r}, false, p, s, true, {s, q, s, r}, false},
        {{p, q, p, r}, false, p, q, true, {q, r}, false}, // q present: every p goes
        {{p, q, p, r}, false, p, p, true, {p, q, p, r}, false},
        {{p, q, p, r}, false, s, p, false, {p, q, p, r}, false},
        {{}, false, p, q, false, {}, false},
        {{p, p, q, r}, true, p, s, true, {s, s, q, r}, false},
        {{p, p, q, r}, true, p, r, true, {q, r}, true},
        {{p, p, q, r}, true, p, p, true, {p, p, q, r}, true},
        {{p, p, q, r}, true, s, p, false, {p, p, q, r}, true},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& row = rows[i];
        GuArray a;
        Fill(a, row.items);
        if (row.sorted)
            a.sort(nullptr);
        // The result tells whether the old item was found, not whether anything changed: replacing
        // p by itself returns true and leaves the array as it was.
        EXPECT_EQ(row.result, a.replaceElement(P(row.from), P(row.to))) << "row " << i;
        EXPECT_EQ(row.expected, Items(a)) << "row " << i;
        if (row.sorted) {
            EXPECT_EQ(row.keepsOrder ? &GuArray::CmpPtr : nullptr, a.getSort()) << "row " << i;
        }
    }
}

TEST(GuArray, GrowthRule)
{
    // The automatic step is an eighth of the count, held between 4 and 1024: 40 / 8 = 5 gives 45,
    // 8 / 8 = 1 is raised to 4 and gives 12, and 20000 / 8 = 2500 is cut to 1024 and gives 21024.
    // A request beyond the stepped capacity is met exactly, as with 100.
    struct Row {
        int start;    // count, in a full array when capacity is 0
        int capacity; // set up by setSize(capacity) then setSize(start)
        int growBy;   // 0: automatic
        int n;        // the new count
        int expected; // capacity after setSize(n)
    } rows[] = {
        {40, 0, 0, 41, 45},          // count / 8
        {40, 0, 0, 100, 100},        // the step would be only 5
        {8, 0, 0, 9, 12},            // at least 4
        {20000, 0, 0, 20001, 21024}, // at most 1024
        {1, 0, 10, 2, 10},           // from a capacity of 1 the fixed step is one less
        {10, 0, 10, 11, 20},
        {2, 0, 3, 3, 5},
        {3, 10, 0, 8, 10}, // within the capacity
        {0, 0, 0, 1, 1},   // no storage: exactly n
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& row = rows[i];
        GuArray a;
        ASSERT_TRUE(a.setSize(row.capacity ? row.capacity : row.start, row.growBy)) << "row " << i;
        // Non-null filler makes stale slots visible. In the row with a capacity of 10 the count
        // drops to 3 and rises to 8 within the same storage, and slots 3 to 7 must then read null,
        // not 0x77.
        for (int k = 0; k < a.count(); ++k)
            a.setAt(k, P(0x77));
        // The calls without a second argument must keep the step given first: from 10 items a
        // fixed step of 10 gives 20, while the automatic one would give 14.
        ASSERT_TRUE(a.setSize(row.start)) << "row " << i;
        ASSERT_TRUE(a.setSize(row.n)) << "row " << i;
        EXPECT_EQ(row.expected, a.size()) << "row " << i;
        EXPECT_EQ(row.n, a.count()) << "row " << i;
        for (int k = row.start; k < row.n; ++k)
            ASSERT_EQ(nullptr, a[k]) << "row " << i << " slot " << k;
    }
    GuArray a;
    ASSERT_TRUE(a.setSize(40));
    ASSERT_EQ(40, a.size());
    EXPECT_EQ(40, a.add(P(8))); // one item more on a full array of 40
    EXPECT_EQ(45, a.size());
    // A negative count is refused and leaves the 41 items in place.
    EXPECT_FALSE(a.setSize(-1));
    EXPECT_EQ(41, a.count());
    EXPECT_TRUE(a.freeExtra());
    EXPECT_EQ(41, a.size());
}

TEST(GuArray, RemoveDuplicates)
{
    // The addresses order as q, r, p, unlike the order in which the rows list them, so a result
    // shows whether the array was sorted first. Unsorted, p, q, p, r, q gives back the later p and
    // q; sorted, it becomes q, q, r, p, p and gives back q before p.
    const uintptr_t p = 0x30, q = 0x10, r = 0x20;
    struct Row {
        Values items;
        bool sortFirst;
        bool withList;
        int result;
        Values expected;
        Values removed;
    } rows[] = {
        {{p, q, p, r, q}, false, false, 2, {p, q, r}, {}},
        {{p, q, p, r, q}, false, true, 2, {p, q, r}, {p, q}},
        {{p, q, p, r, q}, true, false, 2, {q, r, p}, {}},
        {{p, q, p, r, q}, true, true, 2, {q, r, p}, {q, p}},
        {{p, p, p}, false, true, 2, {p}, {p, p}},
        {{p}, false, true, 0, {p}, {}},
        {{}, true, true, 0, {}, {}},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& row = rows[i];
        GuArray a, removed;
        Fill(a, row.items);
        // The old entry must vanish even in the rows where nothing is dropped, or the caller would
        // take 0x99 for a removed item.
        Fill(removed, {0x99}); // emptied first
        const int n = row.withList ? a.removeDuplicates(nullptr, removed, row.sortFirst)
                                   : a.removeDuplicates(nullptr, row.sortFirst);
        EXPECT_EQ(row.result, n) << "row " << i;
        EXPECT_EQ(row.expected, Items(a)) << "row " << i;
        if (row.withList) {
            EXPECT_EQ(row.removed, Items(removed)) << "row " << i;
        }
    }

    // By content: distinct records with equal keys; the first is kept and
    // each dropped one is handed back.
    Rec x1{'x', 1}, y1{'y', 1}, x2{'x', 2}, x3{'x', 3};
    GuArray a, removed;
    for (Rec* rec : {&x1, &y1, &x2, &x3})
        a.add(rec);
    // The array is unsorted here, and the duplicates of x1 come back with the last one first, x3
    // before x2. What matters to an owner is that x1, still in the array, is not among them.
    EXPECT_EQ(2, a.removeDuplicates(ByKey, removed, false));
    EXPECT_EQ("x1 y1 ", Tags(a));
    EXPECT_EQ("x3 x2 ", Tags(removed));
}

TEST(GuArray, SearchByComparison)
{
    GuArray a;
    Fill(a, {10, 20, 30});
    struct Row {
        uintptr_t key;
        // An item equal to the key counts for both neighbour searches, so 20 gives 1 in every
        // column. For 25, between two items, they return 2 (item 30) and 1 (item 20). Beyond
        // either end the side without an item gives -1.
        int found, firstAfter, lastBefore;
    } rows[] = {
        {5, -1, 0, -1}, {10, 0, 0, 0}, {15, -1, 1, 0}, {20, 1, 1, 1}, {25, -1, 2, 1}, {30, 2, 2, 2}, {35, -1, -1, 2},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.found, a.search(ByValue, P(row.key))) << "key " << row.key;
        EXPECT_EQ(row.firstAfter, a.searchFirstAfter(ByValue, P(row.key))) << "key " << row.key;
        EXPECT_EQ(row.lastBefore, a.searchLastBefore(ByValue, P(row.key))) << "key " << row.key;
    }
    // 30 is at index 2, outside the range ending at 1. The next call ends its range at 50, past
    // the last item, and still finds it.
    EXPECT_EQ(-1, a.search(ByValue, P(30), 0, 1));
    EXPECT_EQ(2, a.search(ByValue, P(30), 1, 50));
    // Without a comparison there is nothing to search by, and the result is the same -1 as for a
    // missing key; an empty array gives it as well.
    EXPECT_EQ(-1, a.search(nullptr, P(10)));
    EXPECT_EQ(-1, a.searchFirstAfter(nullptr, P(10)));
    EXPECT_EQ(-1, a.searchLastBefore(nullptr, P(10)));
    GuArray empty;
    EXPECT_EQ(-1, empty.searchFirstAfter(ByValue, P(10)));
    EXPECT_EQ(-1, empty.searchLastBefore(ByValue, P(10)));
}

// Which operations forget the recorded order and which keep it.
TEST(GuArray, SortOrderBookkeeping)
{
    GuList list;
    list.AddTail(P(1));
    GuArray other;
    Fill(other, {5});
    // The operations run on the sorted items 10, 20, 30. Those that write or add forget the order
    // without looking at the values: setAt puts 1 at the front, where it would still be in order,
    // and elementAt clears it on handing out the slot. Removing items cannot disturb the order of
    // the rest.
    struct Row {
        const char* name;
        std::function<void(GuArray&)> op;
        bool keeps;
    } rows[] = {
        {"add", [](GuArray& a) { a.add(P(99)); }, false},
        {"insertAt", [](GuArray& a) { a.insertAt(1, P(99)); }, false},
        {"setAt", [](GuArray& a) { a.setAt(0, P(1)); }, false},
        {"elementAt", [](GuArray& a) { a.elementAt(0); }, false},
        {"Copy(list)", [&](GuArray& a) { a.Copy(list); }, false},
        {"+= array", [&](GuArray& a) { a += other; }, false},
        {"+= list", [&](GuArray& a) { a += list; }, false},
        {"setSize up", [](GuArray& a) { a.setSize(5); }, false},
        {"removeAt", [](GuArray& a) { a.removeAt(0); }, true},
        {"removeLast", [](GuArray& a) { a.removeLast(); }, true},
        {"remove", [](GuArray& a) { a.remove(P(20)); }, true},
        {"setSize down", [](GuArray& a) { a.setSize(1); }, true},
    };
    for (const Row& row : rows) {
        GuArray a;
        Fill(a, {30, 10, 20});
        a.sort(nullptr);
        row.op(a);
        EXPECT_EQ(row.keeps ? &GuArray::CmpPtr : nullptr, a.getSort()) << row.name;
    }
}

TEST(GuArray, InsertRemoveAndOwnItems)
{
    GuArray a;
    EXPECT_TRUE(a.insertAt(2, P(7), 2)); // past the count: null slots first
    EXPECT_EQ((Values{0, 0, 7, 7}), Items(a));
    EXPECT_TRUE(a.insertAt(1, P(5)));
    EXPECT_EQ((Values{0, 5, 0, 7, 7}), Items(a));
    EXPECT_FALSE(a.insertAt(-1, P(5)));
    // Three items from index 3 would end at 6 in an array of 5. The call is refused as a whole
    // instead of removing the two that exist.
    EXPECT_FALSE(a.removeAt(3, 3));
    EXPECT_FALSE(a.removeAt(-1, 1));
    EXPECT_TRUE(a.removeAt(0, 3));
    EXPECT_EQ((Values{7, 7}), Items(a));

    // Pointers read from this array's own items survive its growth.
    Fill(a, {1, 2, 3});
    // Growing may move the storage while the source pointer still refers to the old one, so the
    // items must be read before that is released. The result is the index of the last item added,
    // 5.
    EXPECT_EQ(5, a.add(3, a.internalArray()));
    EXPECT_EQ((Values{1, 2, 3, 1, 2, 3}), Items(a));
    // The count doubles while the array is its own source, so the number of items to append has to
    // be fixed at the start.
    a += a;
    EXPECT_EQ((Values{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}), Items(a));
    EXPECT_TRUE(a.Copy(2, a.internalArray() + 1));
    EXPECT_EQ((Values{2, 3}), Items(a));
    // Removes every item that occurs in the argument. With the array as its own argument, the list
    // of what to remove shrinks along with it, yet nothing may be left over.
    EXPECT_TRUE(a.remove(a));
    EXPECT_EQ(0, a.count());
    EXPECT_FALSE(a.remove(P(2)));
    EXPECT_FALSE(a.replaceElement(P(2), P(3)));

    // remove(p) with p one of the array's own slots.
    Fill(a, {4, 5, 4, 6});
    // The argument refers to the first slot. Once the first 4 is gone that slot holds 5, so
    // reading it again would remove 5 and leave the second 4.
    void* const& slot = a.internalArray()[0];
    EXPECT_TRUE(a.remove(slot));
    EXPECT_EQ((Values{5, 6}), Items(a));
}

TEST(GuArray, CopiesEqualityAndLists)
{
    GuArray a;
    // Sets only the growth step. The copy below must take over this 7 and the recorded order along
    // with the items.
    a.setSize(0, 7);
    Fill(a, {3, 1, 2});
    a.sort(nullptr);
    GuArray b(a);
    EXPECT_EQ(Items(a), Items(b));
    EXPECT_EQ(7, b.increment());
    EXPECT_EQ(&GuArray::CmpPtr, b.getSort());

    // Equality ignores the order and asks for the same count and the same distinct items, not the
    // same number of repeats: 1, 1, 2 equals 1, 2, 2, but 1, 2 differs from 1, 2, 2 by its count.
    // Both directions are tried because the answer must not depend on which side is walked.
    struct Row {
        Values x, y;
        bool equal;
    } rows[] = {
        {{1, 2}, {2, 1}, true}, {{1, 1, 2}, {1, 2, 2}, true}, {{1, 2}, {1, 3}, false}, {{1, 2}, {1, 2, 2}, false},
        {{}, {}, true},         {{k4G}, {1}, false},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GuArray x, y;
        Fill(x, rows[i].x);
        Fill(y, rows[i].y);
        EXPECT_EQ(rows[i].equal, x == y) << "row " << i;
        EXPECT_EQ(rows[i].equal, y == x) << "row " << i;
    }

    GuList list;
    for (uintptr_t v : {9, 8, 7})
        list.AddTail(P(v));
    GuArray fromList(list);
    EXPECT_EQ((Values{9, 8, 7}), Items(fromList));
    EXPECT_EQ(10, fromList.increment());
    GuList fromArray(fromList);
    EXPECT_EQ((Values{9, 8, 7}), Items(fromArray));
    GuArray constructed(3);
    EXPECT_EQ((Values{0, 0, 0}), Items(constructed));
}

// ---- GuList ----------------------------------------------------------------------------------------

TEST(GuList, PooledBlocks)
{
    GuList l(2);
    std::vector<void*> pos;
    for (uintptr_t v = 1; v <= 5; ++v)
        pos.push_back(l.AddTail(P(v)));
    EXPECT_EQ(5, l.GetCount());
    // Blocks of two items: five items need three blocks, and the third has one item spare.
    EXPECT_EQ(3, duvuro::detail::ListBlockCount(l));
    // Items of one block lie side by side.
    EXPECT_EQ(static_cast<char*>(pos[0]) + sizeof(GuList::GuItem), pos[1]);
    EXPECT_EQ(static_cast<char*>(pos[2]) + sizeof(GuList::GuItem), pos[3]);
    // The fifth block's spare item, then a removed item, serve without a new block.
    void* sixth = l.AddTail(P(6));
    EXPECT_EQ(static_cast<char*>(pos[4]) + sizeof(GuList::GuItem), sixth);
    l.RemoveAt(pos[1]);
    // The item just released is handed out again, so its old position now names the new head. A
    // position kept after RemoveAt must not be used any more.
    EXPECT_EQ(pos[1], l.AddHead(P(0)));
    EXPECT_EQ(3, duvuro::detail::ListBlockCount(l));
    EXPECT_EQ((Values{0, 1, 3, 4, 5, 6}), Items(l));
    l.RemoveAll();
    EXPECT_EQ(0, l.GetCount());
    EXPECT_TRUE(l.IsEmpty());
    EXPECT_EQ(0, duvuro::detail::ListBlockCount(l));
    EXPECT_EQ(nullptr, l.GetHeadPosition());

    // A list made from an empty array has no block size it can use.
    GuArray empty;
    GuList fromEmpty(empty);
    // The list falls back to blocks of ten, so the eleventh item opens a second block and leaves
    // nine spare.
    for (uintptr_t v = 1; v <= 11; ++v)
        ASSERT_NE(nullptr, fromEmpty.AddTail(P(v)));
    EXPECT_EQ(2, duvuro::detail::ListBlockCount(fromEmpty));
    // The nine spare items of the second block serve first; then blocks of
    // the new size are made.
    fromEmpty.SetAllocSize(1);
    for (uintptr_t v = 12; v <= 20; ++v)
        fromEmpty.AddTail(P(v));
    EXPECT_EQ(2, duvuro::detail::ListBlockCount(fromEmpty));
    fromEmpty.AddTail(P(21));
    fromEmpty.AddTail(P(22));
    EXPECT_EQ(4, duvuro::detail::ListBlockCount(fromEmpty));
    EXPECT_EQ(22, fromEmpty.GetCount());
}

TEST(GuList, AddListsIncludingItself)
{
    struct Row {
        Values items;
        bool head;
        Values expected;
    } rows[] = {
        {{1, 2}, false, {1, 2, 1, 2}},
        {{1, 2}, true, {1, 2, 1, 2}},
        {{1, 2, 3}, true, {1, 2, 3, 1, 2, 3}},
        {{}, false, {}},
        {{}, true, {}},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GuList l(2);
        for (uintptr_t v : rows[i].items)
            l.AddTail(P(v));
        // The list is walked while it grows. Without fixing the end beforehand the walk would
        // reach its own additions and not finish. Adding at the head must still keep the order, so
        // 1, 2, 3 becomes 1, 2, 3, 1, 2, 3, not a reversed front half.
        if (rows[i].head)
            l.AddHead(l);
        else
            l.AddTail(l);
        EXPECT_EQ(rows[i].expected, Items(l)) << "row " << i;
        EXPECT_EQ(rows[i].expected, ItemsBackwards(l)) << "row " << i;
    }
    GuList a, b;
    for (uintptr_t v : {1, 2})
        a.AddTail(P(v));
    for (uintptr_t v : {8, 9})
        b.AddTail(P(v));
    a.AddHead(b);
    a.AddTail(b);
    EXPECT_EQ((Values{8, 9, 1, 2, 8, 9}), Items(a));
    const GuList& same = a;
    // Assigning a list to itself must not clear it first, as that would destroy the source.
    a = same;
    EXPECT_EQ((Values{8, 9, 1, 2, 8, 9}), Items(a));
    b = a;
    EXPECT_EQ(Items(a), Items(b));
}

TEST(GuList, PositionsAndEnds)
{
    GuList l;
    EXPECT_EQ(nullptr, l.RemoveHead());
    EXPECT_EQ(nullptr, l.RemoveTail());
    EXPECT_EQ(nullptr, l.GetHead());
    EXPECT_EQ(nullptr, l.GetTail());
    void* none = nullptr;
    // A null position is accepted: GetNext returns null for it and RemoveAt does nothing.
    EXPECT_EQ(nullptr, l.GetNext(none));
    l.RemoveAt(nullptr);

    void* two = l.InsertAfter(nullptr, P(2)); // appends
    l.InsertBefore(nullptr, P(1));            // prepends
    l.InsertAfter(two, P(4));
    // Items stay where they are when neighbours are added, so the positions two and three remain
    // usable through the inserts. Starting from 2, the calls give 1, 2, then 1, 2, 4, then 1, 2,
    // 3, 4.
    void* three = l.InsertBefore(l.Find(P(4)), P(3));
    EXPECT_EQ((Values{1, 2, 3, 4}), Items(l));
    EXPECT_EQ((Values{1, 2, 3, 4}), ItemsBackwards(l));
    EXPECT_EQ(three, l.Find(P(3)));
    EXPECT_EQ(nullptr, l.Find(P(5)));
    l.SetAt(three, P(30));
    EXPECT_EQ(P(30), l.GetAt(three));
    void* pos = three;
    // Returns the item at pos and then steps back, so pos names the item before, the one held by
    // two.
    EXPECT_EQ(P(30), l.GetPrev(pos));
    EXPECT_EQ(two, pos);
    EXPECT_EQ(P(1), l.RemoveHead());
    EXPECT_EQ(P(4), l.RemoveTail());
    EXPECT_EQ(P(2), l.GetHead());
    EXPECT_EQ(P(30), l.GetTail());
    EXPECT_EQ((Values{2, 30}), ItemsBackwards(l));
}

// ---- both against the standard containers -----------------------------------------------------------

// Pointer values from a small pool, so that items repeat, spread over more
// than 4 GiB so that address order and 32-bit differences part ways.
uintptr_t PoolValue(std::mt19937& random)
{
    // The pool includes 0, so a null item that was stored mixes with the null slots made by
    // setSize and insertAt, and searches must treat both alike.
    static const uintptr_t kPool[] = {0,           1,      2,       0x7FFFFFFF, 0x80000000u,
                                      0xFFFFFFFFu, k4G,    k4G + 1, k4G * 5,    ~uintptr_t(0),
                                      0x1234,      0x5678, 0x9ABC,  0xDEF0};
    return kPool[random() % (sizeof kPool / sizeof kPool[0])];
}

// The reference for an array in no recorded order: the first of equal values stays and the rest
// keep their sequence.
void StdRemoveDuplicatesUnsorted(Values& v)
{
    Values out;
    for (uintptr_t x : v)
        if (std::find(out.begin(), out.end(), x) == out.end())
            out.push_back(x);
    v = out;
}

TEST(GuArray, AgreesWithVectorOverRandomOperations)
{
    // The seed is fixed and the generator's output is laid down by the standard, so a step number
    // in a failure leads to the same step on the next run.
    std::mt19937 random(20240517);
    GuArray a;
    Values v;
    bool sorted = false; // whether both are in address order by a sort
    for (int step = 0; step < 100000; ++step) {
        const unsigned op = random() % 16;
        const uintptr_t x = PoolValue(random);
        const int n = int(v.size());
        // Keeps the arrays near a hundred items.
        const bool shrink = n > 200;
        switch (shrink ? 5 : op) {
        case 0:
        case 1:
            ASSERT_EQ(n, a.add(P(x))) << "step " << step;
            v.push_back(x);
            sorted = false;
            break;
        case 2: {
            // The index may lie up to two slots past the end, and the number of copies may be 0.
            // Inserting nothing must change nothing, even past the end, so the gap is filled with
            // nulls only when k is positive.
            const int at = int(random() % (n + 3));
            const int k = int(random() % 3);
            ASSERT_TRUE(a.insertAt(at, P(x), k)) << "step " << step;
            if (k > 0) {
                if (at >= n)
                    v.resize(size_t(at), 0);
                v.insert(v.begin() + at, size_t(k), x);
                sorted = false;
            }
            break;
        }
        case 3: {
            const int at = int(random() % (n + 1));
            const int k = int(random() % 4);
            // A range that runs past the end is refused whole, so the vector is changed only when
            // it fits.
            const bool fits = at + k <= n;
            ASSERT_EQ(fits, a.removeAt(at, k)) << "step " << step;
            if (fits)
                v.erase(v.begin() + at, v.begin() + at + k);
            break;
        }
        case 4: {
            const bool present = std::find(v.begin(), v.end(), x) != v.end();
            ASSERT_EQ(present, a.remove(P(x))) << "step " << step;
            v.erase(std::remove(v.begin(), v.end(), x), v.end());
            break;
        }
        case 5:
            a.removeLast();
            if (!v.empty())
                v.pop_back();
            if (shrink && v.size() > 100) {
                ASSERT_TRUE(a.removeAt(0, 100)) << "step " << step;
                v.erase(v.begin(), v.begin() + 100);
            }
            break;
        case 6: {
            const auto found = std::find(v.begin(), v.end(), x);
            // With repeated items the first index is expected in a sorted array as well, so a
            // halving search that lands in the middle of equal items must still go back to the
            // first.
            const int expected = found == v.end() ? -1 : int(found - v.begin());
            ASSERT_EQ(expected, a.getIndex(P(x))) << "step " << step << (sorted ? " sorted" : "");
            break;
        }
        case 7:
            a.sort(nullptr);
            std::sort(v.begin(), v.end());
            // Sorting fewer than two items records no order, but it does not clear one recorded
            // earlier either.
            sorted = v.size() >= 2 || sorted;
            break;
        case 8: {
            const uintptr_t y = PoolValue(random);
            const bool present = std::find(v.begin(), v.end(), x) != v.end();
            ASSERT_EQ(present, a.replaceElement(P(x), P(y))) << "step " << step;
            if (present && x != y) {
                // When the new value is already present the old ones are only removed, which keeps
                // the order. Otherwise they are overwritten and the order is forgotten.
                if (std::find(v.begin(), v.end(), y) != v.end()) {
                    v.erase(std::remove(v.begin(), v.end(), x), v.end());
                } else {
                    std::replace(v.begin(), v.end(), x, y);
                    sorted = false;
                }
            }
            break;
        }
        case 9:
            if (n > 0) {
                const int at = int(random() % n);
                a.setAt(at, P(x));
                v[size_t(at)] = x;
                sorted = false;
            }
            break;
        case 10: {
            const bool sortFirst = random() % 2;
            GuArray removed;
            const int dropped = (random() % 2) ? a.removeDuplicates(nullptr, removed, sortFirst)
                                               : a.removeDuplicates(nullptr, sortFirst);
            // As with sort, asking for a sort on fewer than two items leaves the recorded order as
            // it was.
            if (sortFirst && v.size() >= 2) {
                std::sort(v.begin(), v.end());
                sorted = true;
            }
            const size_t before = v.size();
            if (sorted)
                v.erase(std::unique(v.begin(), v.end()), v.end());
            else
                StdRemoveDuplicatesUnsorted(v);
            ASSERT_EQ(int(before - v.size()), dropped) << "step " << step;
            break;
        }
        case 11: {
            GuArray copy(a);
            ASSERT_EQ(v, Items(copy)) << "step " << step;
            ASSERT_TRUE(copy == a) << "step " << step;
            a += copy;
            // A vector may not insert a range of itself, since growing would invalidate the
            // iterators, so a copy serves as the source.
            const Values twice = v;
            v.insert(v.end(), twice.begin(), twice.end());
            if (!twice.empty())
                sorted = false;
            break;
        }
        case 12: {
            Values more;
            for (int k = int(random() % 4); k > 0; --k)
                more.push_back(PoolValue(random));
            std::vector<void*> ptrs;
            for (uintptr_t m : more)
                ptrs.push_back(P(m));
            // Adding several items returns the index of the last one. With none to add it is the
            // count less one, which is -1 on an empty array, and the recorded order stays.
            ASSERT_EQ(int(v.size() + more.size()) - 1, a.add(int(ptrs.size()), ptrs.data())) << "step " << step;
            v.insert(v.end(), more.begin(), more.end());
            if (!more.empty())
                sorted = false;
            break;
        }
        case 13:
            ASSERT_TRUE(a.freeExtra()) << "step " << step;
            break;
        case 14: {
            const int size = int(random() % (n + 5));
            ASSERT_TRUE(a.setSize(size)) << "step " << step;
            if (size > n)
                sorted = false;
            v.resize(size_t(size), 0);
            // Setting the size to 0 forgets the order, although shrinking to a larger count keeps
            // it and so does emptying the array by removals.
            if (size == 0)
                sorted = false;
            break;
        }
        default: {
            GuList l(a);
            ASSERT_EQ(v, Items(l)) << "step " << step;
            GuArray back;
            ASSERT_TRUE(back.Copy(l)) << "step " << step;
            ASSERT_EQ(v, Items(back)) << "step " << step;
            break;
        }
        }
        ASSERT_EQ(v, Items(a)) << "step " << step << " op " << op;
        ASSERT_LE(a.count(), a.size()) << "step " << step;
        ASSERT_EQ(sorted, a.getSort() != nullptr) << "step " << step << " op " << op;
    }
}

TEST(GuList, AgreesWithStdListOverRandomOperations)
{
    std::mt19937 random(77);
    GuList l(3);
    std::list<uintptr_t> s;
    for (int step = 0; step < 100000; ++step) {
        const unsigned op = random() % 13;
        const uintptr_t x = PoolValue(random);
        const size_t n = s.size();
        // A position of both at the same place (or none).
        const size_t at = random() % (n + 1);
        void* pos = l.GetHeadPosition();
        auto it = s.begin();
        // Choosing at equal to n walks both off the end: pos becomes null and the iterator is
        // end(). The cases below then test what a null position means.
        for (size_t k = 0; k < at && pos; ++k, ++it)
            l.GetNext(pos);
        // Beyond 150 items the step is always the removal from the tail, which then takes 100
        // items and keeps the full comparisons below affordable.
        switch (n > 150 ? 6 : op) {
        case 0:
            ASSERT_NE(nullptr, l.AddHead(P(x)));
            s.push_front(x);
            break;
        case 1:
            ASSERT_NE(nullptr, l.AddTail(P(x)));
            s.push_back(x);
            break;
        case 2:
            ASSERT_NE(nullptr, l.InsertAfter(pos, P(x)));
            if (pos)
                s.insert(std::next(it), x);
            else
                s.push_back(x);
            break;
        case 3:
            ASSERT_NE(nullptr, l.InsertBefore(pos, P(x)));
            if (pos)
                s.insert(it, x);
            else
                s.push_front(x);
            break;
        case 4:
            l.RemoveAt(pos);
            if (pos)
                s.erase(it);
            break;
        case 5:
            ASSERT_EQ(n ? P(s.front()) : nullptr, l.RemoveHead());
            if (n)
                s.pop_front();
            break;
        case 6:
            for (int k = n > 150 ? 100 : 1; k > 0 && !s.empty(); --k) {
                ASSERT_EQ(P(s.back()), l.RemoveTail());
                s.pop_back();
            }
            break;
        case 7: {
            void* found = l.Find(P(x));
            const auto sf = std::find(s.begin(), s.end(), x);
            ASSERT_EQ(sf == s.end(), found == nullptr) << "step " << step;
            if (found) {
                // Find is checked only for null or not. Changing the found item and the first
                // match in the reference shows that both are the same place, since the lists are
                // compared below. For the highest address x + 1 wraps to 0.
                l.SetAt(found, P(x + 1));
                *sf = x + 1;
            }
            break;
        }
        case 8:
            // Adding a list to itself doubles it, so this is limited to fewer than 40 items.
            if (n < 40) {
                l.AddTail(l);
                s.insert(s.end(), s.begin(), s.end());
            }
            break;
        case 9:
            if (n < 40) {
                l.AddHead(l);
                std::list<uintptr_t> copy(s);
                s.splice(s.begin(), copy);
            }
            break;
        case 10:
            // Clears in only one of eight such steps, which gives the list time to grow in
            // between.
            if (random() % 8 == 0) {
                l.RemoveAll();
                s.clear();
            }
            break;
        case 11: {
            GuList copy(l);
            ASSERT_EQ(Values(s.begin(), s.end()), Items(copy)) << "step " << step;
            l.SetAllocSize(int(random() % 5));
            // x goes to the copy alone and reaches l by the assignment, so the check below fails
            // if the assignment leaves the old items. The block size set just before may be 0, and
            // the list must work on regardless.
            copy.AddTail(P(x));
            l = copy;
            s.push_back(x);
            break;
        }
        default:
            ASSERT_EQ(n ? P(s.front()) : nullptr, l.GetHead());
            ASSERT_EQ(n ? P(s.back()) : nullptr, l.GetTail());
            break;
        }
        ASSERT_EQ(int(s.size()), l.GetCount()) << "step " << step;
        const Values expected(s.begin(), s.end());
        ASSERT_EQ(expected, Items(l)) << "step " << step << " op " << op;
        // The walk from the tail checks the backward links, which a wrong insert or removal could
        // break while the forward walk still looks right.
        ASSERT_EQ(expected, ItemsBackwards(l)) << "step " << step << " op " << op;
    }
}

} // namespace
