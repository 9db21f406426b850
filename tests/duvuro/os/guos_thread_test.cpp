// The operating-system layer's thread-local slots: a value per thread, and
// the cleanup that a thread ending with a value gets; and the numbered
// values without one.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "duvuro/os/guos.h"

namespace os = duvuro::os;

namespace {

std::atomic<int> g_cleanups{0};
std::atomic<void*> g_cleaned{nullptr};

void Cleanup(void* value)
{
    ++g_cleanups;
    g_cleaned = value;
}

} // namespace

TEST(OsThreadSlot, ValuePerThreadAndCleanupAtItsEnd)
{
    // A slot lives as long as the process.
    static os::ThreadSlot* const slot = os::ThreadSlotCreate(Cleanup);
    ASSERT_NE(slot, nullptr);
    int mine = 1, theirs = 2;
    EXPECT_EQ(os::ThreadSlotGet(slot), nullptr);
    EXPECT_TRUE(os::ThreadSlotSet(slot, &mine));

    void* seenThere = &mine;
    void* keptThere = nullptr;
    std::thread([&] {
        seenThere = os::ThreadSlotGet(slot);
        os::ThreadSlotSet(slot, &theirs);
        keptThere = os::ThreadSlotGet(slot);
    }).join();
    EXPECT_EQ(seenThere, nullptr);
    EXPECT_EQ(keptThere, &theirs);
    // The cleanup ran on the ended thread, with its value, before the join.
    EXPECT_EQ(g_cleanups.load(), 1);
    EXPECT_EQ(g_cleaned.load(), &theirs);
    EXPECT_EQ(os::ThreadSlotGet(slot), &mine);

    // A thread that ends with no value gets no cleanup.
    std::thread([&] {
        os::ThreadSlotSet(slot, &theirs);
        os::ThreadSlotSet(slot, nullptr);
    }).join();
    std::thread([] {}).join();
    EXPECT_EQ(g_cleanups.load(), 1);

    EXPECT_EQ(os::ThreadSlotGet(nullptr), nullptr);
    EXPECT_FALSE(os::ThreadSlotSet(nullptr, &mine));
}

TEST(OsThreadIndex, ValuePerThreadAndRefusedIndexes)
{
    int mine = 1, theirs = 2;
    const int index = os::ThreadIndexCreate();
    ASSERT_GE(index, 0);
    EXPECT_EQ(os::ThreadIndexGet(index), nullptr);
    EXPECT_TRUE(os::ThreadIndexSet(index, &mine));
    void* seenThere = &mine;
    void* keptThere = nullptr;
    std::thread([&] {
        seenThere = os::ThreadIndexGet(index);
        os::ThreadIndexSet(index, &theirs);
        keptThere = os::ThreadIndexGet(index);
    }).join();
    EXPECT_EQ(seenThere, nullptr);
    EXPECT_EQ(keptThere, &theirs);
    EXPECT_EQ(os::ThreadIndexGet(index), &mine);
    EXPECT_TRUE(os::ThreadIndexFree(index));

    for (int bad : {-1, -2}) {
        EXPECT_EQ(os::ThreadIndexGet(bad), nullptr) << bad;
        EXPECT_FALSE(os::ThreadIndexSet(bad, &mine)) << bad;
        EXPECT_FALSE(os::ThreadIndexFree(bad)) << bad;
    }
}
