// The auto-reset event: one release per Set, creation by class name, the
// companion mutex, names, and events across processes, also after their
// creator was killed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "duvuro/guevent.h"
#include "duvuro/gusemaphore.h"
#include "duvuro/sync_test_support.h"

using synctest::Peer;
using synctest::UniqueName;

TEST(GuEvent, SetTwiceThenTwoWaits)
{
    GuEvent event;
    ASSERT_NE(event.GetHandle(), nullptr);
    EXPECT_EQ(event.TryWait(0), -1) << "made non-signalled";
    EXPECT_TRUE(event.Set());
    EXPECT_TRUE(event.Set());
    EXPECT_EQ(event.TryWait(0), 1);
    EXPECT_EQ(event.TryWait(10), -1);
    EXPECT_TRUE(event.Set());
    EXPECT_TRUE(event.Wait());
    EXPECT_EQ(event.TryWait(0), -1);
    EXPECT_TRUE(event.Set());
    EXPECT_EQ(event.TryWait(0xFFFFFFFFu), 1);
}

TEST(GuEvent, EmptyObject)
{
    GuEvent empty(false);
    EXPECT_EQ(empty.GetHandle(), nullptr);
    EXPECT_FALSE(empty.Set());
    EXPECT_FALSE(empty.Wait());
    EXPECT_EQ(empty.TryWait(0), 0);
    EXPECT_EQ(empty.TryWait(0xFFFFFFFFu), 0);
    EXPECT_TRUE(empty.Destroy());
    EXPECT_TRUE(empty.Create());
    EXPECT_TRUE(empty.Create()); // one event left, the first closed
    EXPECT_TRUE(empty.Set());
    EXPECT_EQ(empty.TryWait(0), 1);
}

// Each Set releases exactly one of the waiting threads.
TEST(GuEvent, ConcurrentWaitersOnePerSet)
{
    GuEvent event;
    std::atomic<int> released{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            if (event.TryWait(20000) == 1)
                ++released;
        });
    for (int n = 1; n <= 3; ++n) {
        EXPECT_TRUE(event.Set());
        for (int i = 0; i < 20000 && released.load() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(released.load(), n);
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(event.TryWait(0), -1);
}

TEST(GuEvent, CreatedByItsClass)
{
    EXPECT_STREQ(GuEvent::GuClassGuEvent.GetClassName(), "GuEvent");
    EXPECT_TRUE(GuEvent::GuClassGuEvent.IsDerivedFrom(&GuDynObject::GuClassGuDynObject));
    GuObject* made = GuEvent::GuClassGuEvent.CreateDynObject();
    ASSERT_NE(made, nullptr);
    GuEvent* event = static_cast<GuEvent*>(GuDynamicCast(&GuEvent::GuClassGuEvent, made));
    ASSERT_NE(event, nullptr);
    EXPECT_NE(event->GetHandle(), nullptr) << "made with its event";
    EXPECT_TRUE(event->Set());
    EXPECT_EQ(event->TryWait(0), 1);
    delete event;

    GuDynObject* counted = GuDynObject::DynamicCreateObject(&GuEvent::GuClassGuEvent);
    ASSERT_NE(counted, nullptr);
    EXPECT_EQ(counted->NbReferences(), 1u);
    EXPECT_EQ(counted->Release(), 0u);
}

TEST(GuEvent, CompanionMutex)
{
    GuEvent event;
    GuMutex* mutex = event.GetMutex(false);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(mutex->GetHandle(), nullptr) << "made without its mutex";
    EXPECT_EQ(event.GetMutex(true), mutex);
    EXPECT_NE(mutex->GetHandle(), nullptr);
    EXPECT_TRUE(event.Destroy());
    EXPECT_EQ(mutex->GetHandle(), nullptr) << "removed with the event";
    EXPECT_NE(event.GetMutex(true)->GetHandle(), nullptr) << "made afresh";
}

TEST(GuEvent, SharedNames)
{
    GuEvent event(false);
    EXPECT_FALSE(event.CreateShared(nullptr));
    EXPECT_EQ(event.GetHandle(), nullptr);

    std::u16string name = UniqueName("event");
    GuEvent a(false), b; // b holds an anonymous event, replaced below
    ASSERT_TRUE(a.CreateShared(&name[0]));
    ASSERT_TRUE(b.CreateShared(&name[0], true));
    EXPECT_TRUE(a.Set());
    // Re-opening the name it holds keeps the object and its state.
    ASSERT_TRUE(a.CreateShared(&name[0]));
    EXPECT_EQ(b.TryWait(0), 1) << "one event under one name";
    EXPECT_EQ(a.TryWait(0), -1);
}

// One event between two processes, each way.
TEST(GuEvent, AcrossProcesses)
{
    std::u16string name = UniqueName("xevent");
    GuEvent mine(false);
    ASSERT_TRUE(mine.CreateShared(&name[0]));
    {
        Peer peer("event-set", name);
        ASSERT_TRUE(peer.Started());
        EXPECT_EQ(peer.Line(), "set");
        EXPECT_EQ(peer.Wait(), 0);
    }
    EXPECT_EQ(mine.TryWait(10000), 1);
    EXPECT_EQ(mine.TryWait(0), -1);

    Peer peer("event-wait", name);
    ASSERT_EQ(peer.Line(), "ready");
    EXPECT_TRUE(mine.Set());
    EXPECT_EQ(peer.Line(), "wait=1");
}

// A creator killed while it held a signalled event, an owned mutex and a
// semaphore with a unit taken, and no one else held them: the names are
// free again and the objects made under them are fresh.
TEST(GuEvent, AfterTheCreatorWasKilled)
{
    std::u16string name = UniqueName("killed");
    {
        Peer peer("create-all", name);
        ASSERT_TRUE(peer.Started());
        ASSERT_EQ(peer.Line(), "ready");
        peer.Kill();
    }
    GuEvent event(false);
    ASSERT_TRUE(event.CreateShared(&name[0]));
    EXPECT_EQ(event.TryWait(0), -1) << "the killed creator's Set is not left behind";

    std::u16string mutexName = name + u"-m";
    GuMutex mutex(false);
    ASSERT_TRUE(mutex.CreateShared(&mutexName[0]));
    EXPECT_EQ(mutex.TryAcquire(0), 1) << "a fresh mutex, not an abandoned one";
    mutex.Release();

    std::u16string semaphoreName = u"/" + name;
    GuSemaphore semaphore;
    EXPECT_EQ(semaphore.Create(semaphoreName.c_str(), 1), 1) << "the name does not block a new semaphore";
    EXPECT_EQ(semaphore.TryAcquire(0), 1);
    EXPECT_EQ(semaphore.TryAcquire(0), -1);
}
