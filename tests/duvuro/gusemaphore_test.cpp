// The kernel semaphore: names, counts and bounds, and one semaphore across
// processes.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "duvuro/gusemaphore.h"
#include "duvuro/sync_test_support.h"

using synctest::Peer;
using synctest::UniqueName;

namespace {

std::u16string Named(const char* what) { return u"/" + UniqueName(what); }

} // namespace

// What Create makes of a name, and what a second Create of the same name
// gets while the first semaphore lives.
TEST(GuSemaphore, Names)
{
    const std::u16string slashed = Named("names");
    struct Row {
        const GWCHAR* name;
        int32_t count;
        int32_t first, second; // second: another object, same arguments
        bool hasName;
    } rows[] = {
        {u"x", 1, -2, -2, false},           // must begin with "/": nothing made
        {slashed.c_str(), 1, 1, -1, true},  // exists: not opened
        {nullptr, 1, 1, 1, false},          // anonymous: two objects
        {u"", 1, 1, 1, false},              // empty: no name
        {slashed.c_str(), 0, -1, -1, true}, // count 0 makes nothing
    };
    int i = 0;
    for (const Row& r : rows) {
        GuSemaphore a, b;
        EXPECT_EQ(a.Create(r.name, r.count), r.first) << "row " << i;
        EXPECT_EQ(b.Create(r.name, r.count), r.second) << "row " << i;
        EXPECT_EQ(a.GetHandle() != nullptr, r.first == 1) << "row " << i;
        EXPECT_EQ(b.GetHandle() != nullptr, r.second == 1) << "row " << i;
        if (r.hasName) {
            EXPECT_EQ(std::u16string(a.GetName() ? a.GetName() : u"<null>"), r.name) << "row " << i;
        } else if (r.first != -2) {
            EXPECT_EQ(a.GetName(), nullptr) << "row " << i;
        }
        ++i;
    }
}

TEST(GuSemaphore, CreateSharedOpensOrMakes)
{
    std::u16string name = Named("shared");
    GuSemaphore made, opened, missing, again;
    EXPECT_EQ(made.CreateShared(nullptr, 1), -2);
    EXPECT_EQ(missing.CreateShared(&name[0], 0), -1) << "nothing to open yet";
    ASSERT_EQ(made.Create(name.c_str(), 2), 1);
    EXPECT_EQ(opened.CreateShared(&name[0], 0), 1);
    EXPECT_EQ(again.CreateShared(&name[0], 3), -1) << "exists: not made again";
    EXPECT_EQ(opened.GetName(), nullptr) << "CreateShared stores no name";
    EXPECT_EQ(opened.TryAcquire(0), 1);
    EXPECT_EQ(made.TryAcquire(0), 1);
    EXPECT_EQ(opened.TryAcquire(0), -1) << "one count for both handles";
    EXPECT_TRUE(made.Release(2));
    EXPECT_FALSE(opened.Release(1)) << "past the maximum of 2";
    // Any name, with or without "/", through CreateShared.
    std::u16string plain = UniqueName("plain");
    EXPECT_EQ(again.CreateShared(&plain[0], 1), 1);
}

// The maximum count is the initial count.
TEST(GuSemaphore, CountsAndBounds)
{
    GuSemaphore s(nullptr, 2);
    ASSERT_NE(s.GetHandle(), nullptr);
    EXPECT_FALSE(s.Release(1)) << "already at its maximum";
    EXPECT_TRUE(s.Acquire());
    EXPECT_EQ(s.TryAcquire(0), 1);
    EXPECT_EQ(s.TryAcquire(10), -1);
    EXPECT_FALSE(s.Release(3));
    EXPECT_FALSE(s.Release(0));
    EXPECT_TRUE(s.Release(1));
    EXPECT_EQ(s.TryAcquire(0xFFFFFFFFu), 1);
    EXPECT_TRUE(s.Release(2));
    EXPECT_FALSE(s.Release(1));

    GuSemaphore empty;
    EXPECT_EQ(empty.GetHandle(), nullptr);
    EXPECT_FALSE(empty.Acquire());
    EXPECT_EQ(empty.TryAcquire(0), 0);
    EXPECT_EQ(empty.TryAcquire(0xFFFFFFFFu), 0);
    EXPECT_FALSE(empty.Release(1));
    EXPECT_TRUE(empty.Destroy());
    EXPECT_EQ(empty.Create(nullptr, 1), 1);
    EXPECT_EQ(empty.Create(nullptr, 1), 1); // replaced: one semaphore left
    EXPECT_TRUE(empty.Destroy());
    EXPECT_EQ(empty.GetHandle(), nullptr);
}

// No more threads inside than the count, however many try.
TEST(GuSemaphore, ConcurrentHoldersBounded)
{
    GuSemaphore s(nullptr, 2);
    std::atomic<int> inside{0}, most{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int k = 0; k < 300; ++k) {
                if (!s.Acquire())
                    return;
                const int now = ++inside;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                --inside;
                s.Release(1);
            }
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_LE(most.load(), 2);
    EXPECT_GE(most.load(), 1);
}

TEST(GuSemaphore, AcrossProcesses)
{
    std::u16string name = Named("xsem");
    GuSemaphore mine;
    ASSERT_EQ(mine.Create(name.c_str(), 1), 1);
    ASSERT_EQ(mine.TryAcquire(0), 1);
    Peer taker("semaphore-take", name);
    ASSERT_TRUE(taker.Started());
    {
        Peer releaser("semaphore-release", name);
        EXPECT_EQ(releaser.Line(), "released");
    }
    EXPECT_EQ(taker.Line(), "take=1") << "the other process's release let it pass";
    EXPECT_EQ(mine.TryAcquire(0), -1);
    taker.Kill();
    // A unit taken by a process that was killed stays taken, as on Windows;
    // the semaphore itself lives on through this process's handle.
    EXPECT_EQ(mine.TryAcquire(0), -1);
    EXPECT_TRUE(mine.Release(1));
    EXPECT_EQ(mine.TryAcquire(0), 1);
}
