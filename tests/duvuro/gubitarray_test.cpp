// Tests of the bit arrays: the one-bit array and the operations the base
// class builds on the virtual ones.
#include "duvuro/gubitarray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// The elements as "1011".
std::string Bits(const GuBitArray& a)
{
    std::string out;
    for (uint64_t i = 0; i < a.Count(); ++i)
        out += char('0' + a.GetAt(size_t(i)));
    return out;
}

void Fill(Gu1BitArray& a, const std::string& bits)
{
    a.Empty();
    for (char c : bits)
        a.Add(unsigned(c - '0'));
}

TEST(Gu1BitArray, AddPacksEightElementsPerWord)
{
    Gu1BitArray a;
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(i, a.Add(1));
    EXPECT_EQ(9u, a.Count());
    EXPECT_EQ(2u, a.GetDataArray().GetCount());
    EXPECT_EQ(16u, a.GetDataArray().GetCapacity()); // the first growth takes 16 words
    EXPECT_EQ(128u, a.GetSize());
    EXPECT_EQ(0x1FFu, a.GetAllBits());
    EXPECT_EQ(0xFFu, a.GetDataArray()[0]); // the upper 24 bits of a word stay clear
    EXPECT_EQ(0x01u, a.GetDataArray()[1]);

    // Past 16 words the storage grows again and keeps every element.
    for (int i = 9; i < 200; ++i)
        a.Add(unsigned(i % 3 == 0));
    ASSERT_EQ(200u, a.Count());
    for (int i = 9; i < 200; ++i)
        ASSERT_EQ(unsigned(i % 3 == 0), a.GetAt(size_t(i))) << "element " << i;
    EXPECT_EQ(25u, a.GetDataArray().GetCount());
}

TEST(Gu1BitArray, ElementOperations)
{
    struct Row {
        const char* name;
        const char* before;
        std::function<void(Gu1BitArray&)> op;
        const char* after;
    } rows[] = {
        {"SwapAll", "100", [](Gu1BitArray& a) { a.SwapAll(); }, "001"},
        {"SwapAll odd", "11010", [](Gu1BitArray& a) { a.SwapAll(); }, "01011"},
        {"ApplyNOT", "10", [](Gu1BitArray& a) { a.ApplyNOT(); }, "01"},
        {"SetFromBitData", "1111", [](Gu1BitArray& a) { a.SetFromBitData(5, 3); }, "101"},
        {"SetFromBitData wraps at 32", "", [](Gu1BitArray& a) { a.SetFromBitData(1, 34); },
         "1000000000000000000000000000000010"},
        {"SwapBits", "1000", [](Gu1BitArray& a) { a.SwapBits(0, 3); }, "0001"},
        {"SetBits", "0100", [](Gu1BitArray& a) { a.SetBits(1); }, "1111"},
        {"ResetBits", "0110", [](Gu1BitArray& a) { a.ResetBits(1); }, "0000"},
        {"ResetBitsAt other bit", "1", [](Gu1BitArray& a) { a.ResetBitsAt(0, 2); }, "1"},
        {"Reset", "111", [](Gu1BitArray& a) { a.Reset(1); }, "101"},
        {"RemoveAt", "1011", [](Gu1BitArray& a) { a.RemoveAt(1); }, "111"},
        {"RemoveAt last", "1011", [](Gu1BitArray& a) { a.RemoveAt(3); }, "101"},
        {"RemoveAt past the count", "1011", [](Gu1BitArray& a) { a.RemoveAt(4); }, "1011"},
        {"SetAt 2 sets", "000", [](Gu1BitArray& a) { a.SetAt(1, 2); }, "010"},
        {"ResetAll", "1101", [](Gu1BitArray& a) { a.ResetAll(); }, "0000"},
        {"Empty", "1101", [](Gu1BitArray& a) { a.Empty(); }, ""},
    };
    for (const Row& row : rows) {
        Gu1BitArray a;
        Fill(a, row.before);
        row.op(a);
        EXPECT_EQ(row.after, Bits(a)) << row.name;
    }
}

// Elements the count drops are cleared: raising the count again shows
// zeros, not what was stored before.
TEST(Gu1BitArray, NoStaleElementsWhenTheCountRises)
{
    Gu1BitArray a;
    Fill(a, "111");
    ASSERT_TRUE(a.SetCount(1));
    EXPECT_EQ("1", Bits(a));
    ASSERT_TRUE(a.SetCount(3));
    EXPECT_EQ("100", Bits(a));

    Fill(a, "1011");
    a.RemoveAt(0);
    ASSERT_TRUE(a.SetCount(4));
    EXPECT_EQ("0110", Bits(a));

    Fill(a, "1111");
    Gu1BitArray flags;
    Fill(flags, "0100");
    EXPECT_EQ(3u, a.RemoveFlagged(flags));
    ASSERT_TRUE(a.SetCount(4));
    EXPECT_EQ("1110", Bits(a));

    // Words taken into the count by SetSize are zero, whatever SetAll left
    // in the capacity beyond it.
    Fill(a, "1");
    a.SetAll();
    EXPECT_EQ(1u, a.GetDataArray().GetCount());
    ASSERT_TRUE(a.SetSize(24));
    EXPECT_EQ(0u, a.GetDataArray()[1]);
    EXPECT_EQ(0xFFu, a.GetDataArray()[0]); // SetAll also sets the first word's bits past the count
    ASSERT_TRUE(a.SetCount(10));
    EXPECT_EQ("1111111100", Bits(a));
}

TEST(Gu1BitArray, RemoveFlagged)
{
    struct Row {
        const char* bits;
        const char* flags;
        const char* after;
        std::vector<int64_t> map;
    } rows[] = {
        {"1011", "0100", "111", {0, -1, 1, 2}},
        {"1011", "1111", "", {-1, -1, -1, -1}},
        {"1011", "0000", "1011", {0, 1, 2, 3}},
        {"1011", "01", "111", {0, -1, 1, 2}}, // flags past their count flag nothing
        {"", "1", "", {}},
        {"110100111", "100000001", "1010011", {-1, 0, 1, 2, 3, 4, 5, 6, -1}},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& row = rows[i];
        Gu1BitArray a, flags;
        Fill(a, row.bits);
        Fill(flags, row.flags);
        GuArrayTempl<int64_t> map;
        map.Add(99); // emptied first
        EXPECT_EQ(std::string(row.after).size(), a.RemoveFlagged(flags, &map)) << "row " << i;
        EXPECT_EQ(row.after, Bits(a)) << "row " << i;
        EXPECT_EQ(row.map, std::vector<int64_t>(map.begin(), map.end())) << "row " << i;
    }
    // The array as its own flags drops its ones.
    Gu1BitArray a;
    Fill(a, "10110");
    EXPECT_EQ(2u, a.RemoveFlagged(a));
    EXPECT_EQ("00", Bits(a));
}

TEST(Gu1BitArray, PackingHelpers)
{
    struct Row {
        unsigned bits;
        size_t n;
        unsigned swapped;
    } rows[] = {
        {5, 3, 5}, {1, 3, 4}, {6, 3, 3}, {1, 1, 1}, {0xF, 0, 0}, {1, 32, 0x80000000u}, {3, 33, 0x80000001u},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.swapped, Gu1BitArray::GetSwappedBits(row.bits, row.n)) << row.bits << " " << row.n;
        // What SetFromBitData gives, reversed, packed.
        Gu1BitArray a;
        ASSERT_TRUE(a.SetFromBitData(row.bits, row.n));
        a.SwapAll();
        EXPECT_EQ(row.swapped, a.GetAllBits()) << row.bits << " " << row.n;
    }
    EXPECT_EQ(1u, Gu1BitArray::GetMask(0));
    EXPECT_EQ(0x80000000u, Gu1BitArray::GetMask(31));
    EXPECT_EQ(2u, Gu1BitArray::GetMask(33));
    Gu1BitArray empty;
    EXPECT_EQ(0u, empty.GetAllBits());
    Gu1BitArray many;
    Fill(many, std::string(40, '1'));
    EXPECT_EQ(0xFFFFFFFFu, many.GetAllBits());
}

TEST(Gu1BitArray, StorageAndPositions)
{
    Gu1BitArray a(10);
    EXPECT_EQ("0000000000", Bits(a));
    EXPECT_EQ(2u, a.GetDataArray().GetCapacity());

    // Outside the storage nothing is stored; SetAtGrow makes room and
    // leaves the count.
    a.SetAt(40, 1);
    EXPECT_EQ(0u, a.GetAt(40));
    EXPECT_TRUE(a.SetAtGrow(40, 1));
    EXPECT_EQ(1u, a.GetAt(40));
    EXPECT_EQ(10u, a.Count());
    EXPECT_EQ(6u, a.GetDataArray().GetCount());
    EXPECT_EQ(-1, a.FindFirst(1)); // only elements below the count are searched
    a.SetAt(7, 1);
    EXPECT_EQ(7, a.FindFirst(1));
    EXPECT_EQ(-1, a.FindNext(1, 8));
    EXPECT_EQ(8, a.FindNext(0, 7));
    EXPECT_EQ(-1, a.FindNext(2, 0));

    tagGuBitPos pos;
    a.FindIndex(13, pos);
    EXPECT_EQ(1, pos.word);
    EXPECT_EQ(5, pos.bit);
    a.SetAtPos(pos, 1);
    EXPECT_EQ(1u, a.GetAt(13));
    EXPECT_EQ(1u, a.GetAtPos(pos));
    EXPECT_EQ(1u, a[13]);

    // Copies take the count and the words.
    Gu1BitArray b(a);
    EXPECT_EQ(Bits(a), Bits(b));
    EXPECT_EQ(1u, b.GetAt(40));
    Gu1BitArray c;
    Fill(c, "1");
    c = a;
    EXPECT_EQ(Bits(a), Bits(c));
    Gu1BitArray none;
    EXPECT_TRUE(c.AssignCopy(none));
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_EQ(0u, c.GetSize());

    EXPECT_TRUE(a.SetSize(0));
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(0u, a.GetSize());
    EXPECT_TRUE(a.SetSize(100));
    EXPECT_EQ(0u, a.Count());
    EXPECT_EQ(104u, a.GetSize());
    // Add on full words grows them, and sets the word count to what the
    // count needs; FreeExtra gives the rest back.
    EXPECT_EQ(0, a.Add(1));
    EXPECT_EQ(29u, a.GetDataArray().GetCapacity());
    EXPECT_EQ(1u, a.GetDataArray().GetCount());
    a.FreeExtra();
    EXPECT_EQ(8u, a.GetSize());
    EXPECT_EQ("1", Bits(a));
    a.RemoveAll();
    EXPECT_EQ(0u, a.GetSize());
    a.FreeExtra(); // no words: nothing to give back
    EXPECT_EQ(0u, a.GetSize());
}

} // namespace
