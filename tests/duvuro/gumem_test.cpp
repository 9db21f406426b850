// The plain memory functions: null results, zero sizes and null pointers.
#include <gtest/gtest.h>

#include <cstring>

#include "duvuro/gumem.h"

TEST(GuMem, ZeroSizesGiveNull)
{
    EXPECT_EQ(GuMemAlloc(0), nullptr);
    EXPECT_EQ(GuMemCalloc(0), nullptr);
    GuMemFree(nullptr);

    // A zero size frees the block (a leak would show under the sanitizer).
    void* p = GuMemAlloc(16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GuMemRealloc(p, 0), nullptr);
    EXPECT_EQ(GuMemRealloc(nullptr, 0), nullptr);
}

#if !defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator aborts on such a request instead of failing it.
TEST(GuMem, ExhaustionGivesNull)
{
    const unsigned long long huge = ~0ULL >> 1;
    EXPECT_EQ(GuMemAlloc(huge), nullptr);
    EXPECT_EQ(GuMemCalloc(huge), nullptr);
    void* p = GuMemAlloc(8);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GuMemRealloc(p, huge), nullptr);
    GuMemFree(p); // still valid after the failed reallocation
}
#endif

TEST(GuMem, CallocZeroesAndReallocKeeps)
{
    unsigned char* p = static_cast<unsigned char*>(GuMemCalloc(64));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(p[i], 0) << "byte " << i;
    GuMemSet(p, 0x5A, 64);
    p = static_cast<unsigned char*>(GuMemRealloc(p, 4096));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(p[i], 0x5A) << "byte " << i;
    GuMemFree(p);

    void* q = GuMemRealloc(nullptr, 10);
    ASSERT_NE(q, nullptr);
    GuMemFree(q);
}

TEST(GuMem, CopyMoveSet)
{
    char dst[8] = "xxxxxxx";
    struct Row {
        void* dst;
        const void* src;
        unsigned long long n;
        const char* after;
    } rows[] = {
        {dst, "abc", 3, "abcxxxx"},
        {dst, nullptr, 3, "abcxxxx"}, // a null source copies nothing
        {dst, "zzz", 0, "abcxxxx"},
    };
    int i = 0;
    for (const Row& r : rows) {
        EXPECT_EQ(GuMemCpy(r.dst, r.src, r.n), r.dst) << "row " << i;
        EXPECT_STREQ(dst, r.after) << "row " << i;
        ++i;
    }
    EXPECT_EQ(GuMemCpy(nullptr, "abc", 3), nullptr);

    char overlap[] = "abcdefgh";
    EXPECT_EQ(GuMemMove(overlap + 2, overlap, 5), overlap + 2);
    EXPECT_STREQ(overlap, "ababcdeh");
    EXPECT_EQ(GuMemMove(overlap, overlap + 3, 4), overlap);
    EXPECT_STREQ(overlap, "bcdecdeh");
    EXPECT_EQ(GuMemMove(nullptr, nullptr, 0), nullptr);

    char fill[5] = "abcd";
    EXPECT_EQ(GuMemSet(fill, 0x141, 2), fill); // the value's low byte
    EXPECT_STREQ(fill, "AAcd");
    EXPECT_EQ(GuMemSet(nullptr, 0, 0), nullptr);
}
