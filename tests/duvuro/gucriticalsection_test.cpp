// The re-entrant lock and its scoped holder.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "duvuro/gucriticalsection.h"

TEST(GuCriticalSection, HolderStates)
{
    struct Row {
        bool haveLock;
        bool create;
        unsigned char status;
        bool acquired;
    } rows[] = {
        {false, false, GuCriticalSectionLock::NoLock, true},
        {true, true, GuCriticalSectionLock::Held, true},
        {true, false, GuCriticalSectionLock::Failed, false}, // no section to enter
    };
    int i = 0;
    for (const Row& r : rows) {
        GuCriticalSection section(r.create);
        {
            GuCriticalSectionLock hold(r.haveLock ? &section : nullptr);
            EXPECT_EQ(hold.GetStatus(), r.status) << "row " << i;
            EXPECT_EQ(hold.IsAcquired(), r.acquired) << "row " << i;
        }
        // A holder that took the section gave it back: another thread can
        // enter now.
        if (r.create) {
            bool entered = false;
            std::thread other([&] {
                entered = section.Acquire();
                section.Release();
            });
            other.join();
            EXPECT_TRUE(entered) << "row " << i;
        }
        ++i;
    }
}

TEST(GuCriticalSection, LifeCycle)
{
    GuCriticalSection empty(false);
    EXPECT_EQ(empty.GetHandle(), nullptr);
    EXPECT_FALSE(empty.Acquire());
    EXPECT_FALSE(empty.Release());
    EXPECT_TRUE(empty.Destroy());
    EXPECT_TRUE(empty.Create());
    EXPECT_NE(empty.GetHandle(), nullptr);
    // Creating again replaces the section (the old one is freed, which the
    // sanitizer would otherwise report).
    EXPECT_TRUE(empty.Create());
    EXPECT_NE(empty.GetHandle(), nullptr);
    EXPECT_TRUE(empty.Destroy());
    EXPECT_EQ(empty.GetHandle(), nullptr);
    EXPECT_FALSE(empty.Acquire());
}

// The holding thread may enter again; others wait until every entry is
// left.
TEST(GuCriticalSection, ReentryAndExclusion)
{
    GuCriticalSection section;
    ASSERT_TRUE(section.Acquire());
    {
        GuCriticalSectionLock again(&section);
        EXPECT_EQ(again.GetStatus(), GuCriticalSectionLock::Held);
    }
    ASSERT_TRUE(section.Release());

    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int k = 0; k < 20000; ++k) {
                GuCriticalSectionLock hold(&section);
                GuCriticalSectionLock nested(&section);
                counter = counter + 1;
            }
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(counter, 80000);
}
