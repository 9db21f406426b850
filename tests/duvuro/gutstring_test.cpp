// Tests of the string template over an allocator policy.
#include "duvuro/gutstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "duvuro/gustring.h"
#include "duvuro/test_allocators.h"

namespace {

// Tests of a wide string whose blocks come from a counting allocator, which reports the live
// blocks and the size of the last one and can be told to refuse. The tests drive TString through
// construction, InitContent, AllocBuffer, copying and FreeData, and compare text, length, capacity
// and block address. The allocator's counters are static and so shared between tests, which is why
// the fixture lifts a refusal and checks for leftover blocks after each one. A string without a
// block points at the shared empty record, whose address OnEmptyRecord compares.
typedef testalloc::CountingAllocator<struct StringBlocks> BlockAllocator;

typedef GuTString<GWCHAR, GuTStringTraits<GWCHAR>, BlockAllocator> TString;

std::u16string Text(const TString& s) { return std::u16string(static_cast<const GWCHAR*>(s)); }

bool OnEmptyRecord(const TString& s) { return static_cast<const GWCHAR*>(s) == GetGWCHARNil(); }

class GuTStringTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        BlockAllocator::s_refuse = false;
        // The strings of a test body are destroyed before TearDown runs, so a block still counted
        // here was leaked.
        EXPECT_EQ(0, BlockAllocator::s_live);
        // Nothing ever writes the shared empty record.
        const GuString::StringDataStr* nil = reinterpret_cast<const GuString::StringDataStr*>(GetGWCHARNil()) - 1;
        EXPECT_EQ(0, nil->length);
        EXPECT_EQ(0, nil->capacity);
        EXPECT_EQ(0, GetGWCHARNil()[0]);
    }
};

TEST_F(GuTStringTest, SharesTheStringHeaderLayout)
{
    TString s(u"abc");
    const GuString::StringDataStr* h = s.GetData();
    EXPECT_EQ(static_cast<const void*>(h + 1), static_cast<const void*>(static_cast<const GWCHAR*>(s)));
    EXPECT_EQ(3, h->length);
    // Capacity counts the terminator: three characters take four units, so the block is 8 + 4 * 2
    // = 16 bytes.
    EXPECT_EQ(4, h->capacity);
    EXPECT_EQ(8 + 4 * sizeof(GWCHAR), BlockAllocator::s_lastSize); // no growth reserve
    EXPECT_EQ(sizeof(void*), sizeof(TString));

    TString empty;
    EXPECT_TRUE(OnEmptyRecord(empty));
    EXPECT_EQ(0, empty.GetBufferSize());
}

TEST_F(GuTStringTest, InitContentTable)
{
    struct Row {
        const GWCHAR* before; // null: a string without a block
        const GWCHAR* text;
        size_t len;
        std::u16string expected;
        int capacity;
        bool newBlock;
    };
    // A len of 0 takes the text up to its terminator, while 2 takes just "ab" and needs 3 units. A
    // block is reused when text and terminator fit: "world" needs 6 and has 6, but "hello" over
    // "hi" needs 6 and has 3.
    const Row rows[] = {
        {nullptr, u"abc", 2, u"ab", 3, true},    {nullptr, u"abc", 0, u"abc", 4, true},
        {nullptr, u"", 0, u"", 0, false},                                           // stays on the empty record
        {nullptr, nullptr, 0, u"", 0, false},    {u"hello", u"", 0, u"", 6, false}, // the block stays
        {u"hello", u"hi", 0, u"hi", 6, false},   {u"hello", u"world", 0, u"world", 6, false},
        {u"hi", u"hello", 0, u"hello", 6, true}, {u"hi", nullptr, 0, u"hi", 3, false},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        TString s;
        if (rows[i].before)
            s.InitContent(rows[i].before, 0);
        const GWCHAR* block = s;
        s.InitContent(rows[i].text, rows[i].len);
        EXPECT_EQ(rows[i].expected, Text(s)) << "row " << i;
        EXPECT_EQ(int(rows[i].expected.size()), s.GetLength()) << "row " << i;
        EXPECT_EQ(rows[i].capacity, s.GetBufferSize()) << "row " << i;
        EXPECT_EQ(rows[i].newBlock, static_cast<const GWCHAR*>(s) != block) << "row " << i;
        EXPECT_EQ(rows[i].capacity ? 1 : 0, BlockAllocator::s_live) << "row " << i;
    }
}

TEST_F(GuTStringTest, InitContentFromItsOwnText)
{
    TString s(u"abcdef");
    // The source lies inside the destination, two characters on, so the copy runs over overlapping
    // memory and the block must not be released first. "cdef" moves to the front and the capacity
    // stays 7.
    s.InitContent(static_cast<const GWCHAR*>(s) + 2, 0);
    EXPECT_EQ(u"cdef", Text(s));
    s.InitContent(s, 2);
    EXPECT_EQ(u"cd", Text(s));
    EXPECT_EQ(7, s.GetBufferSize());
}

TEST_F(GuTStringTest, AllocBufferTable)
{
    struct Row {
        int n;
        // 1 keeps the text and its length, 2 keeps the text but sets the length to n, 4 sets the
        // length without promising the old text.
        unsigned char flags;
        bool ok;
        int length;
        int capacity;
        std::u16string text; // up to the first terminator
    };
    // Each row starts from "hello" (capacity 6).
    const Row rows[] = {
        {8, 1, true, 5, 9, u"hello"}, {8, 2, true, 8, 9, u"hello"},
        {5, 2, true, 5, 6, u"hello"}, {8, 4, true, 8, 9, u""}, // content left to the caller
        {0, 1, false, 0, 6, u""},                              // emptied, block kept
        {-3, 2, false, 0, 6, u""},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        TString s(u"hello");
        EXPECT_EQ(rows[i].ok, s.AllocBuffer(rows[i].n, rows[i].flags)) << "row " << i;
        EXPECT_EQ(rows[i].length, s.GetLength()) << "row " << i;
        EXPECT_EQ(rows[i].capacity, s.GetBufferSize()) << "row " << i;
        EXPECT_EQ(0, s.GetBuffer()[s.GetLength()]) << "row " << i;
        if (rows[i].flags != 4 || !rows[i].ok) {
            EXPECT_EQ(rows[i].text, Text(s)) << "row " << i;
        }
        EXPECT_EQ(1, BlockAllocator::s_live) << "row " << i; // the old block went back
    }

    // On the empty record a size of 0 writes nothing.
    TString nil;
    EXPECT_FALSE(nil.AllocBuffer(0, 1));
    EXPECT_TRUE(OnEmptyRecord(nil));
    EXPECT_TRUE(nil.AllocBuffer(2, 1));
    EXPECT_EQ(0, nil.GetLength());
    EXPECT_EQ(3, nil.GetBufferSize());
}

TEST_F(GuTStringTest, RefusedBlockLeavesStringUnchanged)
{
    TString s(u"abc");
    const GWCHAR* block = s;
    BlockAllocator::s_refuse = true;
    EXPECT_FALSE(s.AllocBuffer(10, 1));
    // The text needs twelve units and the block has four, so a new block is asked for, refused,
    // and "abc" stays.
    s.InitContent(u"longer text", 0);
    TString copy(s);
    BlockAllocator::s_refuse = false;
    EXPECT_EQ(block, static_cast<const GWCHAR*>(s));
    EXPECT_EQ(u"abc", Text(s));
    EXPECT_EQ(4, s.GetBufferSize());
    EXPECT_TRUE(OnEmptyRecord(copy));
}

TEST_F(GuTStringTest, CopiesAndFreeData)
{
    TString a(u"key");
    TString b(a);
    EXPECT_NE(static_cast<const GWCHAR*>(a), static_cast<const GWCHAR*>(b));
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(b == u"key");
    EXPECT_TRUE(b != u"Key");
    b = u"value";
    EXPECT_TRUE(a != b);
    a = a;
    EXPECT_EQ(u"key", Text(a));
    EXPECT_EQ(2, BlockAllocator::s_live);

    a.FreeData();
    EXPECT_TRUE(OnEmptyRecord(a));
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(1, BlockAllocator::s_live);
    // With the block gone, a repeat must release nothing: a second release would upset the live
    // count that TearDown checks.
    a.FreeData();
    EXPECT_TRUE(OnEmptyRecord(a));
}

} // namespace
