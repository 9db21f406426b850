// The thread-local storage wrappers: a new slot is null in every thread,
// values stay per thread, and the index -1 is refused.
#include <gtest/gtest.h>

#include <thread>

#include "duvuro/gutls.h"

TEST(GuTLS, ValuesPerThread)
{
    int mine = 1, theirs = 2;
    const int index = GuTLSCreate();
    ASSERT_GE(index, 0);
    EXPECT_EQ(GuTLSGetValue(index), nullptr);
    EXPECT_TRUE(GuTLSSetValue(index, &mine));
    void* seenThere = &mine;
    void* keptThere = nullptr;
    std::thread([&] {
        seenThere = GuTLSGetValue(index);
        GuTLSSetValue(index, &theirs);
        keptThere = GuTLSGetValue(index);
    }).join();
    EXPECT_EQ(seenThere, nullptr);
    EXPECT_EQ(keptThere, &theirs);
    EXPECT_EQ(GuTLSGetValue(index), &mine);

    // A slot made after the first is given back is null again.
    EXPECT_TRUE(GuTLSFree(index));
    const int again = GuTLSCreate();
    ASSERT_GE(again, 0);
    EXPECT_EQ(GuTLSGetValue(again), nullptr);
    EXPECT_TRUE(GuTLSFree(again));
}

TEST(GuTLS, IndexMinusOne)
{
    int value = 0;
    EXPECT_EQ(GuTLSGetValue(-1), nullptr);
    EXPECT_FALSE(GuTLSSetValue(-1, &value));
    EXPECT_FALSE(GuTLSFree(-1));
}
