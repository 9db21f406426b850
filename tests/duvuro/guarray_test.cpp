// Tests of the array containers and the stacks.
#include "duvuro/guarray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "duvuro/gucrtallocator.h"
#include "duvuro/gustring.h"
#include "duvuro/test_allocators.h"

namespace {

// Exercises the array containers and the two stacks by growing, shrinking, copying and emptying
// them, then comparing count, capacity, storage pointer and elements with expected values. The
// table-driven tests build a fresh container for each row, so no row inherits storage or contents
// from the one before, and the row number in a failure message identifies the case. Capacity is
// checked as closely as contents, because the growth steps and the moments when storage is freed
// are part of the tested behaviour. The allocator with the refusal switch keeps its state in
// static members, so a test that turns refusal on has to turn it off before it needs storage
// again.
typedef testalloc::CountingAllocator<struct ArrayItems> RefusingAllocator;

typedef GuTemplateArray<GuString, GuCRTAllocator> StringArray;

// Copies only the counted elements, so slots between the count and the capacity don't show up.
// Comparing whole vectors checks length and order in one expectation.
std::vector<unsigned> Contents(const GuArrayTempl<unsigned>& a) { return std::vector<unsigned>(a.begin(), a.end()); }

// ---- GuTemplateArray ----------------------------------------------------------------------

TEST(GuTemplateArray, GrowthTable)
{
    struct Row {
        size_t growBy;
        size_t adds;
        std::vector<size_t> capacities; // each distinct capacity, in order
    };
    // With a step of 0 the capacity rises by 4 until 41, where the next growth adds 5 (41 / 8
    // rounded down) and gives 46. With a given step the capacity lands on multiples of it: step 10
    // goes from 1 to 10, not to 11. The first element gets a capacity of exactly 1 in each row.
    const Row rows[] = {
        {0, 46, {1, 5, 9, 13, 17, 21, 25, 29, 33, 37, 41, 46}},
        {10, 30, {1, 10, 20, 30}},
        {2, 6, {1, 2, 4, 6}},
        {1, 4, {1, 2, 3, 4}},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        StringArray a;
        // Sets the growth step while the array is still empty, so it already applies when the
        // capacity first has to rise above 1.
        a.SetSize(0, rows[i].growBy);
        std::vector<size_t> seen;
        for (size_t k = 0; k < rows[i].adds; ++k) {
            GuString text;
            text.Format(u"s%d", int(k));
            ASSERT_EQ(int(k), a.Add(text)) << "row " << i;
            // Records a capacity only when it differs from the last one, which turns 46 additions
            // into the 12 entries of the first row.
            if (seen.empty() || seen.back() != a.GetCapacity())
                seen.push_back(a.GetCapacity());
        }
        EXPECT_EQ(rows[i].capacities, seen) << "row " << i;
        // Growth carried every element over.
        for (size_t k = 0; k < a.GetCount(); ++k) {
            GuString text;
            text.Format(u"s%d", int(k));
            EXPECT_TRUE(a[k] == text) << "row " << i << " element " << k;
        }
    }
}

TEST(GuTemplateArray, ShrinkingKeepsSlotsForLaterGrowth)
{
    StringArray a;
    const GWCHAR* texts[] = {u"a", u"b", u"c", u"d", u"e"};
    for (const GWCHAR* t : texts)
        a.Add(GuString(t));
    ASSERT_EQ(5u, a.GetCapacity());

    // Lowering the size moves only the count. The three strings past it stay in their slots, which
    // is why the next SetSize(5) shows "c", "d" and "e" again.
    ASSERT_TRUE(a.SetSize(2));
    EXPECT_EQ(2u, a.GetSize());
    EXPECT_EQ(5u, a.GetCapacity());

    ASSERT_TRUE(a.SetSize(5));
    for (size_t i = 0; i < 5; ++i)
        EXPECT_TRUE(a.GetAt(i) == texts[i]) << "element " << i;

    // A growth carries the count over and constructs every other slot, so
    // values beyond the count do not come back past the old capacity; plain
    // values (moved with their block) behave as constructed ones do.
    ASSERT_TRUE(a.SetSize(2));
    // Eight slots don't fit in 5, and the default step of 4 gives 5 + 4 = 9, which is more than
    // the size asked.
    ASSERT_TRUE(a.SetSize(8));
    EXPECT_EQ(9u, a.GetCapacity());
    EXPECT_TRUE(a[1] == u"b");
    EXPECT_TRUE(a[2].IsEmpty());
    GuTemplateArray<int, GuCRTAllocator> plain;
    for (int v : {1, 2, 3, 4, 5})
        plain.Add(v);
    ASSERT_TRUE(plain.SetSize(2));
    ASSERT_TRUE(plain.SetSize(8));
    EXPECT_EQ(9u, plain.GetCapacity());
    EXPECT_EQ((std::vector<int>{1, 2, 0, 0, 0, 0, 0, 0}), std::vector<int>(plain.begin(), plain.end()));

    // A fresh array constructs exactly the size asked, each slot empty.
    GuTemplateArray<int, GuCRTAllocator> numbers;
    ASSERT_TRUE(numbers.SetSize(3));
    EXPECT_EQ(3u, numbers.GetCapacity());
    EXPECT_EQ(0, numbers[0] + numbers[1] + numbers[2]);

    // Here RemoveAll releases the storage as well, unlike RemoveAll of GuArrayTempl, which keeps
    // its capacity.
    a.RemoveAll();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(0u, a.GetCapacity());
    EXPECT_EQ(nullptr, a.GetData());
}

TEST(GuTemplateArray, RefusedStorageLeavesArrayUnchanged)
{
    {
        // The inner block ends the array's life before the live count is read; inside it the array
        // would still hold its storage.
        GuTemplateArray<int, RefusingAllocator> a;
        RefusingAllocator::s_refuse = true;
        EXPECT_FALSE(a.SetSize(4));
        EXPECT_EQ(-1, a.Add(1));
        EXPECT_EQ(nullptr, a.GetData());
        RefusingAllocator::s_refuse = false;

        for (int v : {10, 20, 30, 40, 50})
            a.Add(v);
        ASSERT_EQ(5u, a.GetCapacity());
        // The array is full at 5, so both the next Add and SetSize(100) must ask for new storage.
        // An unchanged pointer shows that the old block is given up only once a new one has been
        // obtained.
        const int* before = a.GetData();
        RefusingAllocator::s_refuse = true;
        EXPECT_EQ(-1, a.Add(60));
        EXPECT_FALSE(a.SetSize(100));
        RefusingAllocator::s_refuse = false;
        EXPECT_EQ(before, a.GetData());
        EXPECT_EQ(5u, a.GetCount());
        EXPECT_EQ(5u, a.GetCapacity());
        EXPECT_EQ(50, a[4]);
    }
    EXPECT_EQ(0, RefusingAllocator::s_live);
}

TEST(GuTemplateArray, AddOfOwnElementSurvivesGrowth)
{
    StringArray a;
    a.Add(GuString(u"first"));
    ASSERT_EQ(1u, a.GetCapacity());
    // The growth replaces the storage that a[0] lives in.
    EXPECT_EQ(1, a.Add(a[0]));
    EXPECT_TRUE(a[1] == u"first");

    // The same case for plain values, whose block is moved as a whole instead of being constructed
    // element by element.
    GuTemplateArray<int, GuCRTAllocator> plain;
    plain.Add(42);
    EXPECT_EQ(1, plain.Add(plain[0]));
    EXPECT_EQ(42, plain[1]);
}

TEST(GuTemplateArray, CopiesAreDeepAndMovesTakeStorage)
{
    StringArray a;
    a.Add(GuString(u"x"));
    a.Add(GuString(u"y"));
    StringArray b(a);
    b[0] = u"changed";
    EXPECT_TRUE(a[0] == u"x");
    EXPECT_EQ(2u, b.GetCount());

    b = a;
    EXPECT_TRUE(b[0] == u"x");
    // Self-assignment must not clear the target before reading the source, since both are the same
    // storage.
    b = b;
    EXPECT_TRUE(b[1] == u"y");

    // Taken before the move, because afterwards the source no longer holds the block. Equal
    // pointers prove that nothing was copied.
    const GuString* storage = a.GetData();
    StringArray c(std::move(a));
    EXPECT_EQ(storage, c.GetData());
    EXPECT_TRUE(a.IsEmpty());
}

// ---- GuArrayTempl -------------------------------------------------------------------------

TEST(GuArrayTempl, FillValueInNewAndClearedSlots)
{
    // The constructor arguments are the fill value, the fixed growth and the maximum; the last two
    // are left at their defaults here.
    GuArrayTempl<unsigned> a(7);
    ASSERT_TRUE(a.SetCapacity(4));
    EXPECT_EQ(0u, a.GetCount());
    // The count is 0, so the slots are read through the raw pointer.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(7u, a.GetData()[i]) << "slot " << i;

    a.Add(1);
    a.Add(2);
    // Clearing writes the fill value back over 1 and 2 but keeps all four slots.
    a.RemoveAll();
    EXPECT_EQ(0u, a.GetCount());
    EXPECT_EQ(4u, a.GetCapacity());
    EXPECT_EQ(7u, a.GetData()[0]);
    EXPECT_EQ(7u, a.GetData()[1]);

    // A capacity cut below the count lowers the count.
    for (unsigned v : {1u, 2u, 3u})
        a.Add(v);
    ASSERT_TRUE(a.SetCapacity(2));
    EXPECT_EQ(2u, a.GetCount());
}

TEST(GuArrayTempl, GrowByTable)
{
    struct Row {
        size_t count, capacity, fixed, maximum, extra;
        bool ok;
        size_t newCapacity;
    };
    // With no fixed growth the step is the larger of 16 and 15 % of the count: 200 gives 30 and so
    // 230, while 10 gives 1 and so falls back to 16, making 26. A maximum of 20 cuts that 26 down
    // to 20, but an extra of 15 would need 25 and is refused. In the last row 10 plus the extra
    // would wrap round to 9, so the sum can't be trusted without an overflow check.
    const Row rows[] = {
        {200, 200, 0, 0, 1, true, 230}, // 15 % of the count
        {10, 10, 0, 0, 1, true, 26},    // at least 16
        {0, 0, 0, 0, 0, true, 16},
        {10, 10, 5, 0, 1, true, 15},           // fixed growth
        {10, 10, 5, 0, 40, true, 50},          // a larger extra wins
        {10, 20, 0, 20, 1, false, 20},         // maximum reached
        {10, 10, 0, 20, 0, true, 20},          // the step stops at the maximum
        {10, 10, 0, 20, 15, false, 10},        // an extra past the maximum is refused
        {10, 10, 0, 0, size_t(-1), false, 10}, // overflow
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& r = rows[i];
        GuArrayTempl<unsigned> a(0, r.fixed, r.maximum);
        // A capacity of 0 stands for an array that never had storage, so SetCapacity is skipped.
        if (r.capacity) {
            ASSERT_TRUE(a.SetCapacity(r.capacity)) << "row " << i;
        }
        for (size_t k = 0; k < r.count; ++k)
            a.Add(unsigned(k));
        // Confirms that the additions fitted into the prepared capacity, so that the growth
        // measured next comes from GrowBy alone.
        ASSERT_EQ(r.capacity, a.GetCapacity()) << "row " << i;
        EXPECT_EQ(r.ok, a.GrowBy(r.extra)) << "row " << i;
        EXPECT_EQ(r.newCapacity, a.GetCapacity()) << "row " << i;
        EXPECT_EQ(r.count, a.GetCount()) << "row " << i;
    }
}

TEST(GuArrayTempl, AddStopsAtMaximum)
{
    // The first Add brings 16 slots; the 17th value asks for 16 more, which the maximum cuts to
    // 20. The 21st value then finds no room.
    GuArrayTempl<unsigned> a(0, 0, 20);
    for (unsigned k = 0; k < 20; ++k)
        ASSERT_EQ(int(k), a.Add(k));
    EXPECT_EQ(20u, a.GetCapacity());
    EXPECT_EQ(-1, a.Add(99));
    EXPECT_EQ(20u, a.GetCount());
}

TEST(GuArrayTempl, RefusedCapacityKeepsValues)
{
    GuArrayTempl<unsigned> a;
    for (unsigned v : {5u, 6u, 7u})
        a.Add(v);
    const unsigned* before = a.GetData();
    // This many four-byte values exceed the address space, so the request must fail before the old
    // block is touched.
    EXPECT_FALSE(a.SetCapacity(size_t(-1) / 2));
    EXPECT_EQ(before, a.GetData());
    EXPECT_EQ((std::vector<unsigned>{5, 6, 7}), Contents(a));
    EXPECT_EQ(16u, a.GetCapacity());
}

TEST(GuArrayTempl, InsertAtTable)
{
    struct Row {
        int index;
        int result;
        std::vector<unsigned> after;
    };
    // An index of -1, equal to the count or beyond it appends, without padding: index 7 on three
    // values returns 3, the position really used.
    const Row rows[] = {
        {-1, 3, {0, 1, 2, 9}}, {3, 3, {0, 1, 2, 9}}, {7, 3, {0, 1, 2, 9}}, {0, 0, {9, 0, 1, 2}}, {1, 1, {0, 9, 1, 2}},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GuArrayTempl<unsigned> a;
        for (unsigned v : {0u, 1u, 2u})
            a.Add(v);
        EXPECT_EQ(rows[i].result, a.InsertAt(9, rows[i].index)) << "row " << i;
        EXPECT_EQ(rows[i].after, Contents(a)) << "row " << i;
    }
    // Insertion into a full array grows it first.
    GuArrayTempl<unsigned> full(0, 2);
    full.Add(1);
    full.Add(2);
    ASSERT_EQ(2u, full.GetCapacity());
    EXPECT_EQ(0, full.InsertAt(0, 0));
    EXPECT_EQ((std::vector<unsigned>{0, 1, 2}), Contents(full));
}

TEST(GuArrayTempl, RemoveAtTable)
{
    struct Row {
        size_t index, n;
        std::vector<unsigned> after;
        bool freed;
    };
    // A run is cut at the count: index 3 with n = 5 removes just two values. An index past the
    // count must be turned away before subtracting, as 5 - 7 would wrap in unsigned arithmetic.
    // Removing everything also frees the storage.
    const Row rows[] = {
        {1, 2, {0, 3, 4}, false},
        {3, 5, {0, 1, 2}, false}, // the run reaches the end
        {4, 1, {0, 1, 2, 3}, false},
        {5, 1, {0, 1, 2, 3, 4}, false}, // at the count: nothing
        {7, 1, {0, 1, 2, 3, 4}, false}, // past the count: the count stays
        {0, 5, {}, true},
        {0, size_t(-1), {}, true},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GuArrayTempl<unsigned> a;
        for (unsigned v = 0; v < 5; ++v)
            a.Add(v);
        a.RemoveAt(rows[i].index, rows[i].n);
        EXPECT_EQ(rows[i].after, Contents(a)) << "row " << i;
        EXPECT_LE(a.GetCount(), a.GetCapacity()) << "row " << i;
        EXPECT_EQ(rows[i].freed, a.GetData() == nullptr) << "row " << i;
    }
}

TEST(GuArrayTempl, FreeExtraTable)
{
    struct Row {
        size_t n;
        bool ok;
        size_t capacity, count;
    };
    // Three values in a capacity of 16.
    const Row rows[] = {
        {0, true, 3, 3},                      // all above the count
        {10, true, 6, 3},   {14, true, 2, 2}, // cuts into the values
        {16, true, 16, 0},                    // the whole capacity: emptied, storage kept
        {17, false, 16, 3},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GuArrayTempl<unsigned> a;
        for (unsigned v : {1u, 2u, 3u})
            a.Add(v);
        ASSERT_EQ(16u, a.GetCapacity());
        EXPECT_EQ(rows[i].ok, a.FreeExtra(rows[i].n)) << "row " << i;
        EXPECT_EQ(rows[i].capacity, a.GetCapacity()) << "row " << i;
        EXPECT_EQ(rows[i].count, a.GetCount()) << "row " << i;
    }
    // Without storage there is nothing to give back, whatever n.
    for (size_t n : {size_t(0), size_t(4)}) {
        GuArrayTempl<unsigned> none;
        EXPECT_FALSE(none.FreeExtra(n)) << "n " << n;
        EXPECT_EQ(0u, none.GetCapacity()) << "n " << n;
    }
}

TEST(GuArrayTempl, CopyTakesCapacityCountAndLimits)
{
    GuArrayTempl<unsigned> src(3, 8, 64);
    for (unsigned v : {4u, 5u})
        src.Add(v);
    // Starts with more values and a larger capacity than the source, so leftovers would show after
    // the copy.
    GuArrayTempl<unsigned> dst;
    for (unsigned v : {1u, 1u, 1u})
        dst.Add(v);
    EXPECT_TRUE(dst.Copy(src));
    EXPECT_EQ((std::vector<unsigned>{4, 5}), Contents(dst));
    EXPECT_EQ(8u, dst.GetCapacity());
    EXPECT_EQ(8u, dst.GetFixedGrowth());
    EXPECT_EQ(64u, dst.GetMaximum());
    EXPECT_EQ(3u, dst.GetData()[7]); // the other's slots, fill included

    // Copying onto itself must succeed without losing the values.
    EXPECT_TRUE(dst.Copy(dst));
    EXPECT_EQ((std::vector<unsigned>{4, 5}), Contents(dst));

    GuArrayTempl<unsigned> copy(dst);
    EXPECT_EQ((std::vector<unsigned>{4, 5}), Contents(copy));
    EXPECT_NE(dst.GetData(), copy.GetData());

    GuArrayTempl<unsigned> empty;
    // Copying an array without storage frees the target's block as well.
    EXPECT_TRUE(dst.Copy(empty));
    EXPECT_EQ(nullptr, dst.GetData());
    EXPECT_EQ(0u, dst.GetCapacity());
}

// ---- GuObjectArrayTempl ---------------------------------------------------------------------

TEST(GuObjectArrayTempl, RemoveAtTable)
{
    struct Row {
        int index;
        size_t n;
        bool ok;
        std::vector<const GWCHAR*> after;
    };
    // The run is again cut at the end, so index 1 with n = 10 leaves "a". An index of -1 or equal
    // to the count returns false and leaves the elements alone.
    const Row rows[] = {
        {1, 10, true, {u"a"}}, {0, 1, true, {u"b", u"c"}},         {1, 1, true, {u"a", u"c"}},
        {0, 3, true, {}},      {-1, 1, false, {u"a", u"b", u"c"}}, {3, 1, false, {u"a", u"b", u"c"}},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GuObjectArrayTempl<GuString> a;
        for (const GWCHAR* t : {u"a", u"b", u"c"})
            a.Add(GuString(t));
        EXPECT_EQ(rows[i].ok, a.RemoveAt(rows[i].index, rows[i].n)) << "row " << i;
        ASSERT_EQ(rows[i].after.size(), a.GetCount()) << "row " << i;
        for (size_t k = 0; k < a.GetCount(); ++k)
            EXPECT_TRUE(a[k] == rows[i].after[k]) << "row " << i << " element " << k;
    }
}

TEST(GuObjectArrayTempl, SizingAndAssignment)
{
    GuObjectArrayTempl<GuString> a;
    ASSERT_TRUE(a.SetSize(3));
    EXPECT_TRUE(a[2].IsEmpty());
    a[0] = u"zero";
    a[1] = u"one";
    ASSERT_TRUE(a.SetSize(1));
    EXPECT_EQ(1u, a.GetCount());
    EXPECT_TRUE(a[0] == u"zero");

    GuObjectArrayTempl<GuString> b;
    b.Add(GuString(u"p"));
    b.Add(GuString(u"q"));
    a = b;
    ASSERT_EQ(2u, a.GetCount());
    EXPECT_TRUE(a[1] == u"q");
    // Different addresses show that the elements were copied into separate storage.
    EXPECT_NE(&a[1], &b[1]);
    a = a;
    EXPECT_TRUE(a[0] == u"p");

    GuObjectArrayTempl<GuString> empty;
    a = empty;
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(nullptr, a.GetData());
}

// ---- stacks ---------------------------------------------------------------------------------

TEST(GuStackTempl, PopOrder)
{
    GuFifoStackTempl<int> fifo;
    GuLifoStackTempl<int> lifo;
    // Both stacks are driven through the base class, so the same calls must give the two opposite
    // orders.
    GuStackTempl<int>* stacks[] = {&fifo, &lifo};
    const std::vector<int> expected[] = {{1, 2, 3}, {3, 2, 1}};
    for (size_t i = 0; i < 2; ++i) {
        GuStackTempl<int>& s = *stacks[i];
        for (int v : {1, 2, 3})
            ASSERT_TRUE(s.Push(v)) << "row " << i;
        // Peek returns the value that the next Pop will take and leaves it in place, as the full
        // popped list then confirms.
        EXPECT_EQ(expected[i][0], s.Peek()) << "row " << i;
        std::vector<int> popped;
        while (!s.IsEmpty())
            popped.push_back(s.Pop());
        EXPECT_EQ(expected[i], popped) << "row " << i;
        // The last pop gave the storage back.
        EXPECT_EQ(0u, s.GetCapacity()) << "row " << i;
        // Popping an empty stack gives a zero value and changes nothing.
        EXPECT_EQ(0, s.Pop()) << "row " << i;
        EXPECT_EQ(0, s.Peek()) << "row " << i;
        EXPECT_EQ(0u, s.GetCount()) << "row " << i;
    }
}

TEST(GuStackTempl, FifoAcrossGrowth)
{
    GuFifoStackTempl<const char*> queue;
    // Only the addresses matter: each texts + k differs, so a popped pointer tells which push it
    // came from.
    static const char texts[100] = {};
    for (int k = 0; k < 100; ++k)
        ASSERT_TRUE(queue.Push(texts + k));
    EXPECT_EQ(100u, queue.GetSize());
    for (int k = 0; k < 100; ++k)
        ASSERT_EQ(texts + k, queue.Pop()) << "pop " << k;
    EXPECT_TRUE(queue.IsEmpty());
}

} // namespace
