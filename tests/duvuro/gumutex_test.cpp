// The kernel mutex and its scoped holder: holder states, re-entry, timed
// acquisition, abandonment, names, and one mutex across processes.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "duvuro/gumutex.h"
#include "duvuro/sync_test_support.h"

using synctest::Peer;
using synctest::UniqueName;

namespace {

// TryAcquire(0) from another thread.
int32_t TryFromAnotherThread(GuMutex& mutex)
{
    int32_t r = 99;
    std::thread([&] {
        r = mutex.TryAcquire(0);
        if (r == 1)
            mutex.Release();
    }).join();
    return r;
}

} // namespace

TEST(GuMutex, HolderStates)
{
    struct Row {
        bool haveMutex;
        bool create;
        unsigned char status;
        bool acquired;
    } rows[] = {
        {false, false, GuMutexLock::NoLock, true},
        {true, true, GuMutexLock::Held, true},
        {true, false, GuMutexLock::Failed, false}, // no mutex to take
    };
    int i = 0;
    for (const Row& r : rows) {
        GuMutex mutex(r.create);
        {
            GuMutexLock hold(r.haveMutex ? &mutex : nullptr);
            EXPECT_EQ(hold.GetStatus(), r.status) << "row " << i;
            EXPECT_EQ(hold.IsAcquired(), r.acquired) << "row " << i;
            if (r.status == GuMutexLock::Held) {
                EXPECT_EQ(TryFromAnotherThread(mutex), -1) << "row " << i;
            }
        }
        // Released by the holder's end.
        if (r.create) {
            EXPECT_EQ(TryFromAnotherThread(mutex), 1) << "row " << i;
        }
        ++i;
    }
}

TEST(GuMutex, EmptyAndCreatedObjects)
{
    GuMutex empty(false);
    EXPECT_EQ(empty.GetHandle(), nullptr);
    EXPECT_FALSE(empty.Acquire());
    EXPECT_EQ(empty.TryAcquire(0), 0);
    EXPECT_EQ(empty.TryAcquire(0xFFFFFFFFu), 0);
    EXPECT_FALSE(empty.Release());
    EXPECT_TRUE(empty.Destroy());

    EXPECT_TRUE(empty.Create());
    void* first = empty.GetHandle();
    EXPECT_NE(first, nullptr);
    EXPECT_TRUE(empty.Create()); // replaces (the first is closed: no leak under the sanitizer)
    EXPECT_NE(empty.GetHandle(), nullptr);
    EXPECT_FALSE(empty.Release()) << "released by a thread that does not own it";
    EXPECT_EQ(empty.TryAcquire(0xFFFFFFFFu), 1);
    EXPECT_TRUE(empty.Release());
    EXPECT_TRUE(empty.Destroy());
    EXPECT_EQ(empty.GetHandle(), nullptr);
}

// The owner takes the mutex again; another thread waits until every
// acquisition has been released.
TEST(GuMutex, ReentryBlocksOthersUntilBothReleases)
{
    GuMutex mutex;
    ASSERT_TRUE(mutex.Acquire());
    ASSERT_EQ(mutex.TryAcquire(0), 1);
    EXPECT_EQ(TryFromAnotherThread(mutex), -1);
    ASSERT_TRUE(mutex.Release());
    EXPECT_EQ(TryFromAnotherThread(mutex), -1) << "one acquisition is still held";
    ASSERT_TRUE(mutex.Release());
    EXPECT_EQ(TryFromAnotherThread(mutex), 1);

    // A timed wait that the owner's release ends.
    ASSERT_TRUE(mutex.Acquire());
    std::atomic<int32_t> waited{99};
    std::thread other([&] {
        waited = mutex.TryAcquire(20000);
        if (waited == 1)
            mutex.Release();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(waited.load(), 99);
    mutex.Release();
    other.join();
    EXPECT_EQ(waited.load(), 1);
}

TEST(GuMutex, ConcurrentHoldersExclude)
{
    GuMutex mutex;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int k = 0; k < 5000; ++k) {
                GuMutexLock hold(&mutex);
                GuMutexLock nested(&mutex);
                counter = counter + 1;
            }
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(counter, 20000);
}

// An owner that ended holding the mutex: the next wait is told of a failure
// and does not keep the mutex (another thread takes it at once); the wait
// after that succeeds.
TEST(GuMutex, AbandonedIsReportedOnceAndNotKept)
{
    for (bool viaTry : {false, true}) {
        GuMutex mutex;
        std::thread([&] { mutex.Acquire(); }).join();
        if (viaTry) {
            EXPECT_EQ(mutex.TryAcquire(1000), 0);
        } else {
            EXPECT_FALSE(mutex.Acquire());
        }
        EXPECT_EQ(TryFromAnotherThread(mutex), 1) << viaTry;
        EXPECT_TRUE(mutex.Acquire()) << viaTry;
        EXPECT_TRUE(mutex.Release()) << viaTry;
    }
}

TEST(GuMutex, SharedNames)
{
    GuMutex m(false);
    EXPECT_FALSE(m.CreateShared(nullptr));
    GuSharedMutex empty[] = u"";
    EXPECT_FALSE(m.CreateShared(empty));
    EXPECT_EQ(m.GetHandle(), nullptr);

    std::u16string name = UniqueName("mutex");
    GuMutex a(false), b;
    ASSERT_TRUE(a.CreateShared(&name[0]));
    // b held an anonymous mutex: it is replaced (and closed, no leak).
    ASSERT_TRUE(b.CreateShared(&name[0], true));
    ASSERT_TRUE(a.Acquire());
    EXPECT_EQ(TryFromAnotherThread(b), -1) << "one mutex under one name";
    // Re-opening the name it holds keeps it: still owned by this thread.
    ASSERT_TRUE(a.CreateShared(&name[0]));
    EXPECT_EQ(TryFromAnotherThread(b), -1);
    EXPECT_TRUE(a.Release());
    EXPECT_EQ(TryFromAnotherThread(b), 1);
}

// Another process holds the named mutex, and then is killed while it does.
TEST(GuMutex, AcrossProcessesAndAfterTheOwnerWasKilled)
{
    std::u16string name = UniqueName("xmutex");
    GuMutex mine(false);
    ASSERT_TRUE(mine.CreateShared(&name[0]));
    {
        Peer peer("mutex-hold", name);
        ASSERT_TRUE(peer.Started());
        ASSERT_EQ(peer.Line(), "held");
        EXPECT_EQ(mine.TryAcquire(0), -1);
        peer.Kill();
    }
    // Abandoned by the killed owner: told once, then an ordinary mutex.
    EXPECT_EQ(mine.TryAcquire(5000), 0);
    ASSERT_TRUE(mine.Acquire());
    {
        Peer peer("mutex-try", name);
        EXPECT_EQ(peer.Line(), "try=-1") << "held by this process";
    }
    ASSERT_TRUE(mine.Release());
    Peer peer("mutex-try", name);
    EXPECT_EQ(peer.Line(), "try=1");
}
