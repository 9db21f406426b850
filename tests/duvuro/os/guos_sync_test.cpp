// The operating-system layer's waitable objects: the kernel objects'
// results on both systems, one object per name while anyone holds it, a
// fresh one after the last holder, abandonment, and waits past 32 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "duvuro/os/guos.h"
#include "duvuro/sync_test_support.h"

#ifndef _WIN32
#include <filesystem>
#endif

namespace os = duvuro::os;
using synctest::UniqueName;

namespace {

const char* ResultName(os::WaitResult r)
{
    switch (r) {
    case os::WaitResult::Signalled:
        return "Signalled";
    case os::WaitResult::TimedOut:
        return "TimedOut";
    case os::WaitResult::Abandoned:
        return "Abandoned";
    default:
        return "Failed";
    }
}

// Closes an object at the end of a test.
struct Closer {
    os::SyncObject* object;
    ~Closer()
    {
        if (object)
            os::SyncClose(object);
    }
};

} // namespace

// Each kind in its anonymous and its named form: what a wait gives after
// what was done to the object.
TEST(OsSync, WaitResultsOfEachKind)
{
    enum class Kind { Mutex, Semaphore, Event };
    struct Row {
        Kind kind;
        bool named;
        int setsOrReleases; // Set calls, or units released (after 1 of 2 taken)
        std::vector<os::WaitResult> waits;
    } rows[] = {
        // An event: signalled once however often it is set; reset by a wait.
        {Kind::Event, false, 0, {os::WaitResult::TimedOut}},
        {Kind::Event, false, 2, {os::WaitResult::Signalled, os::WaitResult::TimedOut}},
        {Kind::Event, true, 2, {os::WaitResult::Signalled, os::WaitResult::TimedOut}},
        // A semaphore of 2 with its units taken, then some given back.
        {Kind::Semaphore, false, 0, {os::WaitResult::TimedOut}},
        {Kind::Semaphore, false, 2, {os::WaitResult::Signalled, os::WaitResult::Signalled, os::WaitResult::TimedOut}},
        {Kind::Semaphore, true, 1, {os::WaitResult::Signalled, os::WaitResult::TimedOut}},
        // A mutex is taken again by its owner as often as it likes.
        {Kind::Mutex, false, 0, {os::WaitResult::Signalled, os::WaitResult::Signalled}},
        {Kind::Mutex, true, 0, {os::WaitResult::Signalled, os::WaitResult::Signalled}},
    };
    int i = 0;
    for (const Row& r : rows) {
        const std::u16string name = UniqueName("kinds");
        const GWCHAR* n = r.named ? name.c_str() : nullptr;
        bool existed = true;
        os::SyncObject* o = r.kind == Kind::Mutex       ? os::MutexCreate(n, &existed)
                            : r.kind == Kind::Semaphore ? os::SemaphoreCreate(n, 2, 2, &existed)
                                                        : os::EventCreate(n, &existed);
        Closer close{o};
        ASSERT_NE(o, nullptr) << "row " << i;
        EXPECT_FALSE(existed) << "row " << i;
        if (r.kind == Kind::Semaphore) {
            ASSERT_EQ(os::SyncWait(o, 0), os::WaitResult::Signalled) << "row " << i;
            ASSERT_EQ(os::SyncWait(o, 0), os::WaitResult::Signalled) << "row " << i;
            if (r.setsOrReleases) {
                EXPECT_TRUE(os::SemaphoreRelease(o, r.setsOrReleases)) << "row " << i;
            }
        }
        for (int k = 0; r.kind == Kind::Event && k < r.setsOrReleases; ++k)
            EXPECT_TRUE(os::EventSet(o)) << "row " << i;
        for (size_t w = 0; w < r.waits.size(); ++w)
            EXPECT_STREQ(ResultName(os::SyncWait(o, w + 1 == r.waits.size() ? 20 : 0)), ResultName(r.waits[w]))
                << "row " << i << " wait " << w;
        if (r.kind == Kind::Mutex) {
            for (size_t w = 0; w < r.waits.size(); ++w)
                EXPECT_TRUE(os::MutexRelease(o)) << "row " << i;
            EXPECT_FALSE(os::MutexRelease(o)) << "row " << i << ": released more often than taken";
        }
        ++i;
    }
    EXPECT_EQ(os::SyncWait(nullptr, 0), os::WaitResult::Failed);
    EXPECT_FALSE(os::SyncClose(nullptr));
    EXPECT_FALSE(os::EventSet(nullptr));
    EXPECT_FALSE(os::MutexRelease(nullptr));
}

// A semaphore's bounds: the counts it can be made with, and no release past
// its maximum.
TEST(OsSync, SemaphoreBounds)
{
    struct Row {
        int32_t initial, maximum;
        bool made;
    } makes[] = {{0, 1, true}, {1, 1, true}, {0, 0, false}, {-1, 1, false}, {2, 1, false}};
    for (const Row& r : makes) {
        os::SyncObject* o = os::SemaphoreCreate(nullptr, r.initial, r.maximum, nullptr);
        EXPECT_EQ(o != nullptr, r.made) << r.initial << "/" << r.maximum;
        if (o)
            os::SyncClose(o);
    }
    os::SyncObject* s = os::SemaphoreCreate(nullptr, 1, 3, nullptr);
    Closer close{s};
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(os::SemaphoreRelease(s, 3)); // 1 + 3 > 3: nothing released
    EXPECT_TRUE(os::SemaphoreRelease(s, 2));
    EXPECT_FALSE(os::SemaphoreRelease(s, 1));
    EXPECT_FALSE(os::SemaphoreRelease(s, 0));
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(os::SyncWait(s, 0), os::WaitResult::Signalled) << k;
    EXPECT_EQ(os::SyncWait(s, 0), os::WaitResult::TimedOut);
}

// Two handles of one name are one object; the name takes one kind; once its
// last holder closed it, the name makes a fresh object.
TEST(OsSync, OneObjectPerNameWhileHeld)
{
    const std::u16string name = UniqueName("named");
    bool existed = true;
    os::SyncObject* first = os::EventCreate(name.c_str(), &existed);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(existed);
    os::SyncObject* second = os::EventCreate(name.c_str(), &existed);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(existed);
    EXPECT_EQ(os::MutexCreate(name.c_str(), nullptr), nullptr) << "a mutex under an event's name";
    EXPECT_EQ(os::SemaphoreOpen(name.c_str(), false), nullptr) << "a semaphore under an event's name";

    EXPECT_TRUE(os::EventSet(first));
    EXPECT_TRUE(os::SyncClose(first)); // the other handle keeps it, signalled
    EXPECT_EQ(os::SyncWait(second, 0), os::WaitResult::Signalled);
    EXPECT_TRUE(os::EventSet(second));
    EXPECT_TRUE(os::SyncClose(second));

    os::SyncObject* again = os::EventCreate(name.c_str(), &existed);
    Closer close{again};
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(existed) << "the last holder's close freed the name";
    EXPECT_EQ(os::SyncWait(again, 0), os::WaitResult::TimedOut) << "a fresh event is not signalled";

    // A semaphore is opened by name only while it exists.
    const std::u16string semaphore = UniqueName("open");
    EXPECT_EQ(os::SemaphoreOpen(semaphore.c_str(), true), nullptr);
    os::SyncObject* made = os::SemaphoreCreate(semaphore.c_str(), 1, 1, nullptr);
    ASSERT_NE(made, nullptr);
    os::SyncObject* opened = os::SemaphoreOpen(semaphore.c_str(), true);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(os::SyncWait(opened, 0), os::WaitResult::Signalled);
    EXPECT_EQ(os::SyncWait(made, 0), os::WaitResult::TimedOut) << "the unit was taken through the other handle";
    EXPECT_TRUE(os::SyncClose(made));
    EXPECT_TRUE(os::SyncClose(opened));
    EXPECT_EQ(os::SemaphoreOpen(semaphore.c_str(), true), nullptr);
}

TEST(OsSync, NameLengthAndEmptyName)
{
    std::u16string longest = UniqueName("long");
    longest.resize(260, u'x');
    os::SyncObject* o = os::EventCreate(longest.c_str(), nullptr);
    EXPECT_NE(o, nullptr);
    if (o)
        os::SyncClose(o);
    longest.push_back(u'x');
    EXPECT_EQ(os::EventCreate(longest.c_str(), nullptr), nullptr);

    // An empty name is no name: two such events are two objects.
    os::SyncObject* a = os::EventCreate(u"", nullptr);
    os::SyncObject* b = os::EventCreate(u"", nullptr);
    Closer ca{a}, cb{b};
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(os::EventSet(a));
    EXPECT_EQ(os::SyncWait(b, 0), os::WaitResult::TimedOut);
}

// An owner that ends holding a mutex leaves it abandoned: the next wait
// owns it and is told so; after a release it is an ordinary mutex again.
TEST(OsSync, AbandonedMutex)
{
    for (bool named : {false, true}) {
        const std::u16string name = UniqueName("abandoned");
        os::SyncObject* m = os::MutexCreate(named ? name.c_str() : nullptr, nullptr);
        Closer close{m};
        ASSERT_NE(m, nullptr);
        std::thread([m] { os::SyncWait(m, os::WaitForever); }).join();
        EXPECT_STREQ(ResultName(os::SyncWait(m, 1000)), "Abandoned") << named;
        // Owned by this thread now: another one cannot take it.
        os::WaitResult there = os::WaitResult::Failed;
        std::thread([&] { there = os::SyncWait(m, 0); }).join();
        EXPECT_STREQ(ResultName(there), "TimedOut") << named;
        EXPECT_TRUE(os::MutexRelease(m)) << named;
        EXPECT_STREQ(ResultName(os::SyncWait(m, 0)), "Signalled") << named;
        EXPECT_TRUE(os::MutexRelease(m)) << named;
    }
}

// A time past 32 bits of milliseconds is waited in full, not cut to its low
// bits (0x1'0000'0005 ms would otherwise be 5 ms).
TEST(OsSync, WaitPast32BitsIsNotCut)
{
    os::SyncObject* e = os::EventCreate(nullptr, nullptr);
    Closer close{e};
    ASSERT_NE(e, nullptr);
    std::thread setter([e] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        os::EventSet(e);
    });
    EXPECT_STREQ(ResultName(os::SyncWait(e, 0x100000005ull)), "Signalled");
    setter.join();
}

// One Set releases one of the threads that wait, and each unit of a
// semaphore one more; every thread ends up served, none twice.
TEST(OsSync, ConcurrentWaitersServedOneEach)
{
    os::SyncObject* e = os::EventCreate(nullptr, nullptr);
    os::SyncObject* s = os::SemaphoreCreate(nullptr, 0, 4, nullptr);
    Closer ce{e}, cs{s};
    ASSERT_NE(e, nullptr);
    ASSERT_NE(s, nullptr);
    const int kThreads = 4;
    std::atomic<int> released{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            if (os::SyncWait(e, 20000) == os::WaitResult::Signalled)
                ++released;
            os::SemaphoreRelease(s, 1);
        });
    for (int t = 1; t <= kThreads; ++t) {
        EXPECT_TRUE(os::EventSet(e));
        // The one thread it released tells so through the semaphore.
        EXPECT_EQ(os::SyncWait(s, 20000), os::WaitResult::Signalled) << t;
        EXPECT_EQ(released.load(), t);
    }
    for (std::thread& th : threads)
        th.join();
}

#ifndef _WIN32
// The shared-memory record of a named object is the user's alone.
TEST(OsSync, NamedRecordIsOwnerOnly)
{
    namespace fs = std::filesystem;
    auto records = [] {
        std::vector<fs::path> found;
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator("/dev/shm", ec))
            if (e.path().filename().string().rfind("duvuro-", 0) == 0)
                found.push_back(e.path());
        return found;
    };
    const std::vector<fs::path> before = records();
    const std::u16string name = UniqueName("mode");
    os::SyncObject* o = os::SemaphoreCreate(name.c_str(), 1, 1, nullptr);
    Closer close{o};
    ASSERT_NE(o, nullptr);
    int mine = 0;
    for (const fs::path& p : records()) {
        if (std::find(before.begin(), before.end(), p) != before.end())
            continue;
        ++mine;
        EXPECT_EQ(fs::status(p).permissions(), fs::perms::owner_read | fs::perms::owner_write) << p;
    }
    EXPECT_GE(mine, 1);
}
#endif
