// The thread class: its cooperative suspend, resume and abort, the results
// of the control requests, calls from its own thread, destruction and
// auto-delete while it runs, stacks and priorities; the thread manager and
// the plain functions (each case runs in a process of its own, so the
// manager's once-per-process record starts fresh in each).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "duvuro/guthread.h"
#include "duvuro/os/guos.h"

namespace {

// A worker that polls: it honours suspension at every pass and ends when
// asked to abort.
uint32_t PollUntilAborted(GuThread* self, void* data)
{
    std::atomic<int>* passes = static_cast<std::atomic<int>*>(data);
    while (!self->IsAborting()) {
        self->CheckSuspendingState();
        if (passes)
            ++*passes;
        GuThread::YieldExecution();
    }
    return 7;
}

uint32_t ReturnAtOnce(GuThread*, void*) { return 0; }

// Records what the thread was told.
class Recorder : public GuThread {
public:
    std::atomic<int> exits{0};
    std::atomic<bool> exitAborted{false};
    std::atomic<int> entered{0}, left{0};

    ~Recorder() override { Abort(true, false); }

protected:
    void OnExit(bool aborted) override
    {
        exitAborted = aborted;
        ++exits;
    }
    void OnRunningStateChanged(GuThreadRunState_t state) override
    {
        EXPECT_EQ(state, GU_THREAD_SUSPENSION_CHANGED);
        if (IsSuspended())
            ++entered;
        else
            ++left;
    }
};

// Waits (briefly polling) until the thread's control state is the one
// given; false after 20 s.
bool ReachesControl(const GuThread& t, GuThreadControlState_t state)
{
    for (int i = 0; i < 20000 && t.GetControlState() != state; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return t.GetControlState() == state;
}

bool Ends(GuThread& t)
{
    for (int i = 0; i < 20000 && t.IsAlive(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !t.IsAlive();
}

} // namespace

// The whole road of a polling worker: suspended (done only once it is),
// resumed, aborted, each confirmed by the request that waits.
TEST(GuThread, SuspendResumeAbortLoop)
{
    Recorder t;
    std::atomic<int> passes{0};
    t.EnableCallbackFunction(PollUntilAborted, &passes);
    EXPECT_EQ(t.GetUserThreadRun(), &passes);
    ASSERT_TRUE(t.Start());
    EXPECT_TRUE(t.IsAlive());

    EXPECT_EQ(t.Suspend(true), 0);
    EXPECT_EQ(t.GetControlState(), GU_THREAD_CONTROL_SUSPENDED) << "done means suspended";
    EXPECT_TRUE(t.IsSuspended());
    EXPECT_EQ(t.entered.load(), 1);
    const int stopped = passes.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(passes.load(), stopped) << "a suspended worker does not pass";

    EXPECT_EQ(t.Resume(true), 0);
    EXPECT_EQ(t.GetControlState(), GU_THREAD_CONTROL_NORMAL);
    EXPECT_EQ(t.left.load(), 1);
    for (int i = 0; i < 20000 && passes.load() == stopped; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(passes.load(), stopped);

    EXPECT_EQ(t.Abort(true, false), 0);
    EXPECT_EQ(t.GetControlState(), GU_THREAD_CONTROL_ABORTED);
    EXPECT_EQ(t.GetRunState(), GU_THREAD_STATE_NOT_RUNNING);
    EXPECT_EQ(t.exits.load(), 1);
    EXPECT_TRUE(t.exitAborted.load());
    EXPECT_FALSE(t.IsAlive());
    EXPECT_FALSE(t.Join()) << "no live thread once it ended";
}

TEST(GuThread, WorkThatReturnsAtOnce)
{
    Recorder t;
    t.EnableCallbackFunction(ReturnAtOnce, nullptr);
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(Ends(t));
    EXPECT_EQ(t.GetControlState(), GU_THREAD_CONTROL_ENDED);
    EXPECT_EQ(t.GetRunState(), GU_THREAD_STATE_NOT_RUNNING);
    EXPECT_FALSE(t.exitAborted.load());
    EXPECT_FALSE(t.Join());
    EXPECT_EQ(t.TryJoin(0), 0);
    EXPECT_EQ(t.Abort(true, false), -1);

    // An ended object starts again.
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(Ends(t));
    EXPECT_EQ(t.exits.load(), 2);

    // Without a callback the base's work ends at once too.
    GuThread bare(true);
    EXPECT_TRUE(Ends(bare));
    EXPECT_EQ(bare.GetControlState(), GU_THREAD_CONTROL_ENDED);
}

// What each request gives when there is nothing for it to do.
TEST(GuThread, RequestResults)
{
    GuThread idle;
    EXPECT_EQ(idle.Abort(true, false), -1);
    EXPECT_EQ(idle.Suspend(true), -1);
    EXPECT_EQ(idle.Resume(true), -1);
    EXPECT_FALSE(idle.Join());
    EXPECT_EQ(idle.TryJoin(10), 0);
    EXPECT_EQ(idle.GetHandle(), nullptr);
    EXPECT_FALSE(idle.IsActiveThread());
    EXPECT_FALSE(idle.SetPriority(GU_THREAD_PRIORITY_LOWEST)) << "before the first Start";
    EXPECT_EQ(idle.GetPriority(), GU_THREAD_PRIORITY_NORMAL);
    EXPECT_FALSE(idle.SetAutoDelete(true));
    EXPECT_EQ(idle.GetControlState(), GU_THREAD_CONTROL_NONE);

    GuThread t;
    t.EnableCallbackFunction(PollUntilAborted, nullptr);
    ASSERT_TRUE(t.Start());
    void* handle = t.GetHandle();
    EXPECT_NE(handle, nullptr);
    EXPECT_TRUE(t.Start()) << "alive: nothing changes";
    EXPECT_EQ(t.GetHandle(), handle);
    EXPECT_EQ(t.Resume(false), -2) << "never asked to suspend";
    EXPECT_EQ(t.Suspend(false), 1);
    EXPECT_EQ(t.Suspend(false), -2) << "asked twice";
    EXPECT_EQ(t.Suspend(true), -2);
    EXPECT_EQ(t.Resume(false), 1);
    EXPECT_EQ(t.TryJoin(20), -1);
    EXPECT_EQ(t.Abort(false, false), 1);
    EXPECT_EQ(t.Suspend(false), -3) << "an abort is asked";
    EXPECT_EQ(t.Resume(false), -3);
    EXPECT_TRUE(t.Join());
    EXPECT_EQ(t.GetControlState(), GU_THREAD_CONTROL_ABORTED);
}

namespace {

struct SelfCalls {
    bool start = true, join = true, activeInside = false;
    int32_t abort = 0, suspend = 0, resume = 0, tryJoin = 99;
    uint32_t idInside = 0;
};

uint32_t CallOwnRequests(GuThread* self, void* data)
{
    SelfCalls* c = static_cast<SelfCalls*>(data);
    c->start = self->Start();
    c->abort = self->Abort(true, false);
    c->suspend = self->Suspend(true);
    c->resume = self->Resume(true);
    c->join = self->Join();
    c->tryJoin = self->TryJoin(10);
    c->activeInside = self->IsActiveThread();
    c->idInside = GuGetActiveThreadId();
    self->CheckSuspendingState(); // nothing asked: returns at once
    return 0;
}

} // namespace

TEST(GuThread, OwnThreadIsRefused)
{
    GuThread t;
    SelfCalls c;
    t.EnableCallbackFunction(CallOwnRequests, &c);
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(Ends(t));
    EXPECT_FALSE(c.start);
    EXPECT_EQ(c.abort, -2);
    EXPECT_EQ(c.suspend, -3);
    EXPECT_EQ(c.resume, -3);
    EXPECT_FALSE(c.join);
    EXPECT_EQ(c.tryJoin, 0);
    EXPECT_TRUE(c.activeInside);
    EXPECT_EQ(c.idInside, t.GetIdentifier());
    EXPECT_FALSE(t.IsActiveThread());
    EXPECT_TRUE(GuThread::ThreadIsActive(GuGetActiveThreadId()));
    EXPECT_FALSE(GuThread::ThreadIsActive(t.GetIdentifier()));
    t.CheckSuspendingState(); // not its thread: refused, nothing happens
    EXPECT_EQ(t.GetControlState(), GU_THREAD_CONTROL_ENDED);
}

// An abort that reaches a suspended thread while it wakes is never lost:
// every round ends aborted.
TEST(GuThread, AbortOfASuspendedThreadEndsEveryTime)
{
    Recorder t;
    t.EnableCallbackFunction(PollUntilAborted, nullptr);
    for (int round = 0; round < 50; ++round) {
        ASSERT_TRUE(t.Start()) << round;
        ASSERT_EQ(t.Suspend(false), 1) << round;
        ASSERT_TRUE(ReachesControl(t, GU_THREAD_CONTROL_SUSPENDED)) << round;
        EXPECT_EQ(t.Abort(false, false), 1) << round;
        ASSERT_EQ(t.TryJoin(20000), 1) << round << ": the abort was lost";
        EXPECT_EQ(t.GetControlState(), GU_THREAD_CONTROL_ABORTED) << round;
        EXPECT_TRUE(t.exitAborted.load()) << round;
    }
    EXPECT_EQ(t.exits.load(), 50);
    // The wait of the request itself, once.
    ASSERT_TRUE(t.Start());
    ASSERT_EQ(t.Suspend(true), 0);
    EXPECT_EQ(t.Abort(true, false), 0);
    EXPECT_EQ(t.GetControlState(), GU_THREAD_CONTROL_ABORTED);
}

// A suspension or abort asked while the thread is still starting is kept.
TEST(GuThread, RequestsWhileStartingAreKept)
{
    for (int round = 0; round < 40; ++round) {
        const bool abort = round % 2;
        Recorder t;
        t.EnableCallbackFunction(PollUntilAborted, nullptr);
        ASSERT_TRUE(t.Start());
        if (abort) {
            EXPECT_EQ(t.Abort(false, false), 1);
            EXPECT_EQ(t.TryJoin(20000), 1);
            EXPECT_EQ(t.GetControlState(), GU_THREAD_CONTROL_ABORTED);
        } else {
            EXPECT_EQ(t.Suspend(false), 1);
            EXPECT_TRUE(ReachesControl(t, GU_THREAD_CONTROL_SUSPENDED));
            EXPECT_EQ(t.Resume(true), 0);
        }
    }
}

// The object is destroyed while its thread polls: the destructor asks it to
// abort and waits for its end before anything is freed.
TEST(GuThread, DestroyedWhileItsThreadPolls)
{
    for (bool suspended : {false, true}) {
        std::atomic<int> passes{0};
        GuThread* t = new GuThread;
        t->EnableCallbackFunction(PollUntilAborted, &passes);
        ASSERT_TRUE(t->Start());
        for (int i = 0; i < 20000 && passes.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (suspended) {
            ASSERT_EQ(t->Suspend(true), 0);
        }
        delete t;
        const int after = passes.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(passes.load(), after) << suspended << ": the thread outlived its object";
    }
}

namespace {

std::atomic<int> g_deleted{0};

// Stops its thread in its own destructor, as a subclass whose thread may
// still run must.
class CountsItsDeletion : public GuThread {
public:
    std::atomic<int> passes{0};
    CountsItsDeletion() { EnableCallbackFunction(PollUntilAborted, &passes); }
    ~CountsItsDeletion() override
    {
        Abort(true, false);
        ++g_deleted;
    }
    bool Working()
    {
        for (int i = 0; i < 20000 && passes.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return passes.load() > 0;
    }
};

} // namespace

// With auto-delete the thread deletes its object as it ends; Abort without
// wait leaves the flag as it was.
TEST(GuThread, AutoDelete)
{
    g_deleted = 0;
    CountsItsDeletion* t = new CountsItsDeletion;
    ASSERT_TRUE(t->Start());
    EXPECT_EQ(t->Abort(false, true), 1);
    // 1 once it ends, or 0 when it had ended already (no live thread left).
    const int32_t joined = t->TryJoin(20000);
    ASSERT_TRUE(joined == 1 || (joined == 0 && !t->IsAlive())) << joined;
    EXPECT_EQ(g_deleted.load(), 0) << "Abort(false, true) stored no auto-delete";
    delete t;
    EXPECT_EQ(g_deleted.load(), 1);

    CountsItsDeletion* self = new CountsItsDeletion;
    ASSERT_TRUE(self->Start());
    EXPECT_FALSE(self->SetAutoDelete(true)); // stored; the answer is always false
    EXPECT_EQ(self->Abort(false, false), 1);
    // From here on the object is the thread's.
    for (int i = 0; i < 20000 && g_deleted.load() == 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(g_deleted.load(), 2);

    // The owner deletes an auto-delete object whose thread still runs: one
    // deletion, by the owner.
    CountsItsDeletion* owned = new CountsItsDeletion;
    ASSERT_TRUE(owned->Start());
    owned->SetAutoDelete(true);
    ASSERT_TRUE(owned->Working());
    delete owned;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(g_deleted.load(), 3);
}

TEST(GuThread, SmallStackStarts)
{
    std::atomic<int> passes{0};
    GuThread t(false, 16 * 1024);
    t.EnableCallbackFunction(PollUntilAborted, &passes);
    ASSERT_TRUE(t.Start());
    for (int i = 0; i < 20000 && passes.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(passes.load(), 0);
    EXPECT_EQ(t.Abort(true, false), 0);
}

// A refused priority is reported and not stored: what GetPriority says is
// what the thread runs at.
TEST(GuThread, PriorityIsNeverPretended)
{
    GuThread t;
    t.EnableCallbackFunction(PollUntilAborted, nullptr);
    ASSERT_TRUE(t.Start());
    EXPECT_TRUE(t.SetPriority(GU_THREAD_PRIORITY_LOWEST)) << "lowering is always allowed";
    EXPECT_EQ(t.GetPriority(), GU_THREAD_PRIORITY_LOWEST);
    const bool raised = t.SetPriority(GU_THREAD_PRIORITY_HIGHEST);
    EXPECT_EQ(t.GetPriority(), raised ? GU_THREAD_PRIORITY_HIGHEST : GU_THREAD_PRIORITY_LOWEST);
    EXPECT_EQ(t.Abort(true, false), 0);
    // An ended thread's priority is stored alone.
    EXPECT_TRUE(t.SetPriority(GuThreadPriority_t(9)));
    EXPECT_EQ(t.GetPriority(), GuThreadPriority_t(9));
    ASSERT_TRUE(t.Start()) << "an unknown level is normal";
    EXPECT_EQ(t.Abort(true, false), 0);
}

TEST(GuThread, ChangeStateAndStateTests)
{
    GuThread t;
    t.EnableCallbackFunction(
        [](GuThread* self, void*) -> uint32_t {
            self->ChangeState(GU_THREAD_STATE_BUSY);
            PollUntilAborted(self, nullptr);
            return 0;
        },
        nullptr);
    ASSERT_TRUE(t.Start());
    for (int i = 0; i < 20000 && !t.IsBusy(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(t.IsBusy());
    EXPECT_TRUE(t.IsRunning());
    EXPECT_TRUE(t.IsAlive());
    EXPECT_FALSE(t.IsSuspending());
    EXPECT_EQ(t.Suspend(false), 1);
    EXPECT_TRUE(t.IsSuspended());
    EXPECT_EQ(t.Resume(true), 0);
    EXPECT_EQ(t.Abort(false, false), 1);
    EXPECT_TRUE(t.IsAborting());
    EXPECT_TRUE(t.Join());
    EXPECT_FALSE(t.IsAborting());
    EXPECT_FALSE(t.IsRunning());
}

// Requests from several threads at once on one worker: each answer is one
// of the request's own, and the worker ends aborted.
TEST(GuThread, ConcurrentRequests)
{
    Recorder t;
    t.EnableCallbackFunction(PollUntilAborted, nullptr);
    ASSERT_TRUE(t.Start());
    std::vector<std::thread> requesters;
    std::atomic<int> odd{0};
    for (int r = 0; r < 4; ++r)
        requesters.emplace_back([&, r] {
            for (int k = 0; k < 200; ++k) {
                const int32_t got = (k + r) % 2 ? t.Suspend(false) : t.Resume(false);
                if (got != 1 && got != -2)
                    ++odd;
                (void)t.IsSuspended();
                (void)t.GetHandle();
            }
        });
    for (std::thread& th : requesters)
        th.join();
    EXPECT_EQ(odd.load(), 0);
    EXPECT_EQ(t.Abort(true, false), 0);
    EXPECT_TRUE(t.exitAborted.load());
}

// ---- the thread manager and the plain functions ---------------------------------------

TEST(GuThreadManager, AffinityBeforeAndAfterInitialize)
{
    uint64_t mask = 0;
    ASSERT_TRUE(duvuro::os::ProcessAffinity(&mask));
    GuThread t;
    t.EnableCallbackFunction(PollUntilAborted, nullptr);
    ASSERT_TRUE(t.Start());
    // The processor count is 1 until the manager records the real one.
    EXPECT_EQ(GuThread::SetAffinity(t.GetHandle(), 0), (mask & 1) != 0);
    EXPECT_FALSE(GuThread::SetAffinity(t.GetHandle(), 1));
    EXPECT_FALSE(GuThread::SetAffinity(nullptr, 0));
    EXPECT_FALSE(GuThread::SetAffinity(t.GetHandle(), -1));

    EXPECT_EQ(GuThreadManagerInitialize(-1, -1), (mask & 1) != 0) << "binds this thread to processor 0";
    EXPECT_TRUE(GuThreadManagerInitialize(3, 3)) << "once per process";
    const int count = duvuro::os::ProcessorCount();
    for (int cpu = 0; cpu < count + 1 && cpu < 64; ++cpu)
        EXPECT_EQ(GuThread::SetAffinity(t.GetHandle(), cpu), cpu < count && (mask >> cpu & 1)) << cpu;
    GuThread::ShowAffinity(u"test"); // tracing is off: writes nothing
    EXPECT_EQ(t.Abort(true, false), 0);
}

TEST(GuThreadManager, PlainFunctions)
{
    const uint32_t mine = GuGetActiveThreadId();
    EXPECT_EQ(mine, GuThread::ActiveThreadId());
    uint32_t there = mine;
    std::thread([&] { there = GuGetActiveThreadId(); }).join();
    EXPECT_NE(there, mine);
    EXPECT_EQ(GuGetActiveProcessId(), duvuro::os::CurrentProcessId());

    const int64_t start = duvuro::os::MonotonicMs();
    GuThreadSleep(-5);
    GuThreadSleep(0);
    EXPECT_LT(duvuro::os::MonotonicMs() - start, 1000);
    GuThreadSleep(30);
    EXPECT_GE(duvuro::os::MonotonicMs() - start, 29);
}

// The switch is read once, at the first call, and kept for the run.
TEST(GuThreadManager, VerboseSwitchReadOnce)
{
    duvuro::os::EnvSet(u"DUVURO_THREADSYNCROVERBOSE_ENABLE", u"yes");
    EXPECT_EQ(GuThreadIsVerboseEnabled(), 1);
    duvuro::os::EnvSet(u"DUVURO_THREADSYNCROVERBOSE_ENABLE", u"no");
    EXPECT_EQ(GuThreadIsVerboseEnabled(), 1);
    duvuro::os::EnvSet(u"DUVURO_THREADSYNCROVERBOSE_ENABLE", nullptr);
}
