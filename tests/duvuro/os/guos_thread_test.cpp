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

// ---- threads ------------------------------------------------------------------------

namespace {

struct Work {
    std::atomic<uint32_t> seenId{0};
    std::atomic<bool> go{false};
    std::atomic<int> ran{0};
};

uint32_t RunWork(void* p)
{
    Work* w = static_cast<Work*>(p);
    w->seenId = os::CurrentThreadId();
    while (!w->go.load())
        os::SleepMs(1);
    ++w->ran;
    return 0;
}

os::ThreadSlot* CountingSlot()
{
    static os::ThreadSlot* const slot = os::ThreadSlotCreate(Cleanup);
    return slot;
}

uint32_t SetSlotAndEnd(void* value)
{
    os::ThreadSlotSet(CountingSlot(), value);
    return 0;
}

} // namespace

// The id is known when the thread is started; the handle stays waitable
// after the end, and waits for the thread's own slot cleanups.
TEST(OsThread, StartWaitAndCleanupsBeforeTheEnd)
{
    Work w;
    uint32_t id = 0;
    os::ThreadHandle* t = os::ThreadStart(RunWork, &w, 0, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, os::CurrentThreadId());
    EXPECT_EQ(os::ThreadWait(t, 50), os::WaitResult::TimedOut);
    w.go = true;
    EXPECT_EQ(os::ThreadWait(t, os::WaitForever), os::WaitResult::Signalled);
    EXPECT_EQ(os::ThreadWait(t, 0), os::WaitResult::Signalled) << "asked again";
    EXPECT_EQ(w.seenId.load(), id);
    EXPECT_EQ(w.ran.load(), 1);
    os::ThreadClose(t);

    ASSERT_NE(CountingSlot(), nullptr);
    const int before = g_cleanups.load();
    int value = 7;
    os::ThreadHandle* s = os::ThreadStart(SetSlotAndEnd, &value, 0, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(os::ThreadWait(s, os::WaitForever), os::WaitResult::Signalled);
    EXPECT_EQ(g_cleanups.load(), before + 1) << "the wait answered before the thread's slot cleanup ran";
    os::ThreadClose(s);

    // A handle closed while its thread runs: the thread runs on.
    Work late;
    os::ThreadHandle* closed = os::ThreadStart(RunWork, &late, 0, nullptr);
    ASSERT_NE(closed, nullptr);
    os::ThreadClose(closed);
    late.go = true;
    for (int i = 0; i < 5000 && late.ran.load() == 0; ++i)
        os::SleepMs(1);
    EXPECT_EQ(late.ran.load(), 1);
}

TEST(OsThread, SmallStacksAndWhatCannotBeWaited)
{
    for (uint64_t stack : {uint64_t(1), uint64_t(16 * 1024), uint64_t(100 * 1000)}) {
        Work w;
        w.go = true;
        os::ThreadHandle* t = os::ThreadStart(RunWork, &w, stack, nullptr);
        ASSERT_NE(t, nullptr) << stack;
        EXPECT_EQ(os::ThreadWait(t, os::WaitForever), os::WaitResult::Signalled) << stack;
        EXPECT_EQ(w.ran.load(), 1) << stack;
        os::ThreadClose(t);
    }
    EXPECT_EQ(os::ThreadStart(nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(os::ThreadWait(nullptr, 0), os::WaitResult::Failed);
    EXPECT_EQ(os::ThreadWait(os::ThreadOfCaller(), 0), os::WaitResult::Failed);
    os::ThreadClose(os::ThreadOfCaller()); // a pseudo-handle is never closed
    EXPECT_EQ(os::ThreadWait(os::ThreadOfCaller(), 0), os::WaitResult::Failed);
}

// Priorities: lowering is always allowed; raising may need a privilege and
// is then refused, never pretended.
TEST(OsThread, PriorityAndAffinity)
{
    Work w;
    os::ThreadHandle* t = os::ThreadStart(RunWork, &w, 0, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(os::ThreadSetPriority(t, -2));
    EXPECT_TRUE(os::ThreadSetPriority(t, -1));
    EXPECT_FALSE(os::ThreadSetPriority(t, 3));
    EXPECT_FALSE(os::ThreadSetPriority(nullptr, 0));

    uint64_t mask = 0;
    ASSERT_TRUE(os::ProcessAffinity(&mask));
    ASSERT_NE(mask, 0u);
    uint64_t lowest = mask & (~mask + 1);
    EXPECT_TRUE(os::ThreadSetAffinity(t, lowest));
    EXPECT_FALSE(os::ThreadSetAffinity(t, 0));
    w.go = true;
    EXPECT_EQ(os::ThreadWait(t, os::WaitForever), os::WaitResult::Signalled);
    os::ThreadClose(t);

    EXPECT_GE(os::ProcessorCount(), 1);
    EXPECT_GE(os::CurrentProcessor(), 0);
    EXPECT_NE(os::CurrentProcessId(), 0u);
    const int64_t start = os::MonotonicMs();
    os::SleepMs(20);
    EXPECT_GE(os::MonotonicMs() - start, 19);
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
