// Tests of the linked lists and the list cursor.
#include "duvuro/gulist.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "duvuro/gucrtallocator.h"
#include "duvuro/test_allocators.h"

namespace {

// The tag type is only declared here, so it serves just to give this file its own instantiation.
// s_live and s_refuse are static, shared by the lists that use this allocator, so a test has to
// leave s_refuse false and its nodes freed for the next one.
typedef testalloc::CountingAllocator<struct ListBlocks> CountingAllocator;

typedef GuTList<int, CountingAllocator> IntList;

// Reads the values through the next links alone. Being a template over the list, it serves both
// GuTList and GuListTempl, whose nodes have the same link and data names.
template <class List>
std::vector<int> Forward(List& list)
{
    std::vector<int> out;
    for (auto* node = list.GetHead(); node; node = node->next)
        out.push_back(int(node->data));
    return out;
}

// Reads through the prev links from the tail. Checked beside Forward, it shows a node that was
// linked or unlinked in one direction only.
template <class List>
std::vector<int> Backward(List& list)
{
    std::vector<int> out;
    for (auto* node = list.GetTail(); node; node = node->prev)
        out.push_back(int(node->data));
    return out;
}

// Makes a pointer value for comparing only; it is never dereferenced. The rows with high bits set
// need a 64-bit uintptr_t.
void* Address(uint64_t v) { return reinterpret_cast<void*>(uintptr_t(v)); }

// ---- GuTList ------------------------------------------------------------------------------

TEST(GuTList, AppendKeepsOrder)
{
    GuTList<int, GuCRTAllocator> list;
    EXPECT_EQ(nullptr, list.GetHead());
    for (int v : {1, 2, 3})
        ASSERT_TRUE(list.AddTail(v));
    EXPECT_EQ(3u, list.GetCount());
    EXPECT_EQ(1, list.GetHead()->data);
    EXPECT_EQ(3, list.GetTail()->data);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Forward(list));
    EXPECT_EQ((std::vector<int>{3, 2, 1}), Backward(list));
}

TEST(GuTList, RefusedNodeLeavesListUnchanged)
{
    {
        IntList list;
        list.AddTail(1);
        // Refusal covers just the one AddTail. The flag is static and outlives the list, so it is
        // cleared before anything else can allocate.
        CountingAllocator::s_refuse = true;
        EXPECT_FALSE(list.AddTail(2));
        CountingAllocator::s_refuse = false;
        EXPECT_EQ(1u, list.GetCount());
        EXPECT_EQ(list.GetHead(), list.GetTail());
        EXPECT_EQ(nullptr, list.GetTail()->next);
    }
    // The inner block has ended, so the list's destructor has already run and a live node here
    // would be a leak.
    EXPECT_EQ(0, CountingAllocator::s_live);
}

TEST(GuTList, DefaultCompareIsUnsigned64)
{
    struct Row {
        uint64_t a, b;
        int expected;
    };
    // The large values separate unsigned 64-bit order from its lookalikes. With 0x8000000000000010
    // against 0x10, a signed compare would give -1 and a compare of the low 32 bits 0, where 1 is
    // expected. The answers are exactly -1, 0 and 1, not merely a sign.
    const Row rows[] = {
        {5, 7, -1}, {7, 5, 1}, {0x1234, 0x1234, 0}, {0x8000000000000010ull, 0x10, 1}, {0x10, 0xFFFFFFFFFFFFFFF0ull, -1},
        {0, 0, 0},
    };
    GuTList<void*, GuCRTAllocator> pointers;
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
        EXPECT_EQ(rows[i].expected, pointers.Compare(Address(rows[i].a), Address(rows[i].b))) << "row " << i;

    GuTList<int, GuCRTAllocator> numbers;
    EXPECT_EQ(-1, numbers.Compare(5, 7));
    EXPECT_EQ(1, numbers.Compare(7, 5));
    EXPECT_EQ(0, numbers.Compare(7, 7));
}

// Orders by magnitude, so 2 and -2 compare equal, and counts its calls through userData. The plain
// subtraction is enough for the small values used here.
int CompareByAbsolute(int a, int b, void* userData)
{
    ++*static_cast<int*>(userData);
    int x = a < 0 ? -a : a, y = b < 0 ? -b : b;
    return x - y;
}

TEST(GuTList, CompareFunctionReplacesDefault)
{
    IntList list;
    int calls = 0;
    // The list keeps the address of calls for later compares, so calls has to live as long as the
    // list is searched.
    list.SetCompareFunction(CompareByAbsolute, &calls);
    for (int v : {1, -2, 3})
        list.AddTail(v);
    EXPECT_EQ(0, list.Compare(2, -2));
    EXPECT_TRUE(list.Remove(2)); // finds -2
    EXPECT_EQ((std::vector<int>{1, 3}), Forward(list));
    EXPECT_GT(calls, 0);
}

TEST(GuTList, RemoveTable)
{
    struct Row {
        std::vector<int> before;
        int value;
        bool removed;
        std::vector<int> after;
    };
    // The rows remove from the middle, the head and the tail, then try a missing value, a
    // duplicate, a sole node and an empty list, since each changes different links or ends.
    const Row rows[] = {
        {{1, 2, 3}, 2, true, {1, 3}}, {{1, 2, 3}, 1, true, {2, 3}},
        {{1, 2, 3}, 3, true, {1, 2}}, {{1, 2, 3}, 4, false, {1, 2, 3}},
        {{1, 2, 1}, 1, true, {2, 1}}, // the first match only
        {{7}, 7, true, {}},           {{}, 7, false, {}},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        {
            IntList list;
            for (int v : rows[i].before)
                list.AddTail(v);
            EXPECT_EQ(rows[i].removed, list.Remove(rows[i].value)) << "row " << i;
            EXPECT_EQ(rows[i].after, Forward(list)) << "row " << i;
            std::vector<int> reversed(rows[i].after.rbegin(), rows[i].after.rend());
            EXPECT_EQ(reversed, Backward(list)) << "row " << i;
            EXPECT_EQ(rows[i].after.size(), list.GetCount()) << "row " << i;
            // Checked while the list is still alive: the live nodes must equal the values left, so
            // Remove has to free the node itself and not leave it to the destructor.
            EXPECT_EQ(int(rows[i].after.size()), CountingAllocator::s_live) << "row " << i;
            if (rows[i].after.empty()) {
                EXPECT_EQ(nullptr, list.GetHead()) << "row " << i;
                EXPECT_EQ(nullptr, list.GetTail()) << "row " << i;
            }
        }
        EXPECT_EQ(0, CountingAllocator::s_live) << "row " << i;
    }
}

TEST(GuTList, RemoveAllFreesNodesAndLeavesValues)
{
    int a = 1, b = 2;
    GuTList<int*, CountingAllocator> list;
    list.AddTail(&a);
    list.AddTail(&b);
    // The values are pointers to locals. Only the nodes may be freed; a and b stay untouched, and
    // the list can be filled again afterwards.
    list.RemoveAll();
    EXPECT_EQ(0, CountingAllocator::s_live);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(nullptr, list.GetHead());
    EXPECT_EQ(1, a);
    EXPECT_TRUE(list.AddTail(&b));
    EXPECT_EQ(&b, list.GetHead()->data);
    list.RemoveAll();
}

// ---- GuTListIterator ----------------------------------------------------------------------

TEST(GuTListIterator, SeekTable)
{
    IntList three, one, empty;
    for (int v : {10, 20, 30})
        three.AddTail(v);
    one.AddTail(5);
    struct Row {
        IntList* list;
        int index;
        bool ok;
        int current;  // value at the cursor after the call
        int previous; // 0 = none
    };
    // A new iterator stands at the head, so a failed Seek on a filled list still shows the first
    // value: index 3 of three leaves 10 with no previous. Since 0 stands for none, no list stores
    // a 0.
    const Row rows[] = {
        {&three, -1, false, 10, 0}, {&three, 3, false, 10, 0}, {&three, 0, true, 10, 0}, {&three, 2, true, 30, 20},
        {&one, 0, true, 5, 0},      {&one, 1, false, 5, 0},    {&empty, 0, false, 0, 0}, {nullptr, 0, false, 0, 0},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GuTListIterator<int, CountingAllocator> it(rows[i].list);
        EXPECT_EQ(rows[i].ok, it.Seek(rows[i].index)) << "row " << i;
        EXPECT_EQ(rows[i].current, it.GetCurrent() ? it.GetValue() : 0) << "row " << i;
        EXPECT_EQ(rows[i].previous, it.GetPrevious() ? it.GetPrevious()->data : 0) << "row " << i;
    }
}

TEST(GuTListIterator, FindTable)
{
    IntList list, empty;
    for (int v : {10, 20, 30, 20})
        list.AddTail(v);
    struct Row {
        IntList* list;
        int value;
        bool found;
        int current; // after Seek(1) and the Find
        int previous;
    };
    // Find starts from the head, not from the cursor. After Seek(1), 10 is still found behind it,
    // and 20 is found with 10 before it; the later 20 would have 30 before it.
    const Row rows[] = {
        {&list, 30, true, 30, 20},  {&list, 10, true, 10, 0},   {&list, 20, true, 20, 10}, // the first of two
        {&list, 99, false, 20, 10}, // a miss leaves the cursor where Seek put it
        {&empty, 10, false, 0, 0},  {nullptr, 10, false, 0, 0},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GuTListIterator<int, CountingAllocator> it(rows[i].list);
        // The result is ignored because Seek fails for the empty and null lists, which must then
        // survive Find as well.
        it.Seek(1);
        EXPECT_EQ(rows[i].found, it.Find(rows[i].value)) << "row " << i;
        EXPECT_EQ(rows[i].current, it.GetCurrent() ? it.GetValue() : 0) << "row " << i;
        EXPECT_EQ(rows[i].previous, it.GetPrevious() ? it.GetPrevious()->data : 0) << "row " << i;
    }
}

TEST(GuTListIterator, WalkFromHead)
{
    IntList list;
    for (int v : {4, 5, 6})
        list.AddTail(v);
    GuTListIterator<int, CountingAllocator> it(&list);
    EXPECT_EQ(nullptr, it.GetPrevious());
    std::vector<int> seen;
    const IntList::Node* last = nullptr;
    for (; it.GetCurrent(); it.MoveNext()) {
        EXPECT_EQ(last, it.GetPrevious());
        seen.push_back(it.GetValue());
        last = it.GetCurrent();
    }
    EXPECT_EQ((std::vector<int>{4, 5, 6}), seen);
    // Once the walk has run off the end there is no current node, yet the previous one is still
    // kept, and it is the tail.
    EXPECT_EQ(list.GetTail(), it.GetPrevious());
    it.Reset();
    EXPECT_EQ(list.GetHead(), it.GetCurrent());
}

// ---- GuListTempl --------------------------------------------------------------------------

TEST(GuListTempl, InsertTable)
{
    struct Row {
        bool after;   // InsertAfter instead of InsertBefore
        int position; // index of the node given, -1 = null
        std::vector<int> expected;
    };
    const Row rows[] = {
        {false, 0, {9, 1, 2, 3}},                            // before the head: new head
        {false, 2, {1, 2, 9, 3}}, {false, -1, {1, 2, 3, 9}}, // no position: appended
        {true, 2, {1, 2, 3, 9}},                             // after the tail: new tail
        {true, 0, {1, 9, 2, 3}},  {true, -1, {1, 2, 3, 9}},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GuListTempl<int> list;
        // The nodes by index, so that a row can name its position by number.
        std::vector<GuListTempl<int>::Node*> nodes;
        for (int v : {1, 2, 3})
            nodes.push_back(list.AddTail(v));
        // The test for a negative position comes first, because -1 cast to size_t would index far
        // outside the vector.
        GuListTempl<int>::Node* where = rows[i].position < 0 ? nullptr : nodes[size_t(rows[i].position)];
        GuListTempl<int>::Node* made = rows[i].after ? list.InsertAfter(9, where) : list.InsertBefore(9, where);
        ASSERT_NE(nullptr, made) << "row " << i;
        EXPECT_EQ(9, made->data) << "row " << i;
        EXPECT_EQ(rows[i].expected, Forward(list)) << "row " << i;
        std::vector<int> reversed(rows[i].expected.rbegin(), rows[i].expected.rend());
        EXPECT_EQ(reversed, Backward(list)) << "row " << i;
        EXPECT_EQ(4u, list.GetCount()) << "row " << i;
    }
}

TEST(GuListTempl, InsertBeforeOnEmptyListAppends)
{
    GuListTempl<int> list;
    GuListTempl<int>::Node* node = list.InsertBefore(1, nullptr);
    EXPECT_EQ(node, list.GetHead());
    EXPECT_EQ(node, list.GetTail());
    EXPECT_EQ(nullptr, node->prev);
    EXPECT_EQ(nullptr, node->next);
}

TEST(GuListTempl, CopyReplacesContent)
{
    GuListTempl<int> two, three;
    two.AddTail(7);
    two.AddTail(8);
    for (int v : {1, 2, 3})
        three.AddTail(v);
    EXPECT_TRUE(three.Copy(two));
    EXPECT_EQ((std::vector<int>{7, 8}), Forward(three));
    EXPECT_EQ((std::vector<int>{8, 7}), Backward(three));
    EXPECT_EQ(2u, three.GetCount());
    // Equal values in different nodes: the copy owns its own, so destroying one list leaves the
    // other intact.
    EXPECT_NE(two.GetHead(), three.GetHead());

    // A list copied onto itself keeps its values.
    EXPECT_TRUE(three.Copy(three));
    EXPECT_EQ((std::vector<int>{7, 8}), Forward(three));
    three = three;
    EXPECT_EQ(2u, three.GetCount());

    GuListTempl<int> copy(two);
    EXPECT_EQ((std::vector<int>{7, 8}), Forward(copy));
    GuListTempl<int> empty;
    // Assigning an empty list must drop the two copied nodes and reset the tail as well as the
    // head.
    copy = empty;
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(nullptr, copy.GetTail());
}

TEST(GuListTempl, RemoveAtAndFind)
{
    GuListTempl<int> list;
    for (int v : {1, 2, 3})
        list.AddTail(v);
    list.RemoveAt(list.Find(2));
    EXPECT_EQ((std::vector<int>{1, 3}), Forward(list));
    EXPECT_EQ(nullptr, list.Find(2));
    // A null node is ignored; 1 and 3 are both still there for the next two calls.
    list.RemoveAt(nullptr);
    list.RemoveAt(list.GetHead());
    // Only 3 is left, both head and tail, so this removal has to clear both ends.
    list.RemoveAt(list.GetTail());
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(nullptr, list.GetHead());
    EXPECT_EQ(nullptr, list.GetTail());
}

} // namespace
