// Time and dates: the stopwatch and the timer on a clock the test moves by
// hand, one loose check on the real clock, and dates.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "duvuro/gutime.h"
#include "duvuro/os/guos.h"

namespace {

int64_t g_now = 0;
int64_t FakeTicks() { return g_now; }
int64_t FailingTicks() { return -1; }

// The stopwatch's clock is one the test moves: no sleeping, no timing.
class GuChronoFake : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_now = 1000;
        previous_ = duvuro::detail::SetTickSource(&FakeTicks);
    }
    void TearDown() override { duvuro::detail::SetTickSource(previous_); }
    static void Advance(int64_t ms) { g_now += ms; }

private:
    duvuro::detail::TickSource previous_ = nullptr;
};

} // namespace

// Run 300, pause 200, run 100, pause 50, run 50: 450 active.
TEST_F(GuChronoFake, LapsAndPauses)
{
    GuChrono chrono;
    struct Step {
        char action; // 'r' run, 's' suspend, 'g' restart
        int64_t ms;
    } steps[] = {{'r', 300}, {'s', 0}, {'r', 200}, {'g', 0}, {'r', 100}, {'s', 0}, {'r', 50}, {'g', 0}, {'r', 50}};
    for (const Step& s : steps) {
        if (s.action == 's')
            chrono.Suspend();
        else if (s.action == 'g')
            chrono.Restart();
        Advance(s.ms);
    }
    EXPECT_EQ(chrono.GetElapsed(false), 450u);
    EXPECT_EQ(chrono.GetElapsedActiveDelay(), 450u);
    EXPECT_EQ(chrono.GetElapsed(false), 0u); // a new lap, at once
    Advance(70);
    EXPECT_EQ(chrono.GetIntermediate(), 70u);
    EXPECT_EQ(chrono.GetElapsedActiveDelay(), 520u);
}

TEST_F(GuChronoFake, SuspendAndRestartActOnce)
{
    GuChrono chrono;
    Advance(100);
    chrono.Suspend();
    Advance(40);
    chrono.Suspend(); // already suspended: the pause start stays
    Advance(60);
    chrono.Restart();
    chrono.Restart(); // already running: nothing more is paused
    Advance(10);
    EXPECT_FALSE(chrono.IsSuspended());
    EXPECT_EQ(chrono.GetElapsed(false), 110u);
}

// Asking for the total never counts a stretch twice, running or paused.
TEST_F(GuChronoFake, TotalTwice)
{
    struct Row {
        bool pausedWhileAsking;
    } rows[] = {{false}, {true}};
    int i = 0;
    for (const Row& r : rows) {
        GuChrono chrono;
        Advance(100);
        EXPECT_EQ(chrono.GetElapsed(false), 100u) << "row " << i;
        Advance(30);
        if (r.pausedWhileAsking)
            chrono.Suspend();
        Advance(20);
        const uint32_t expected = r.pausedWhileAsking ? 130u : 150u;
        EXPECT_EQ(chrono.GetElapsed(true), expected) << "row " << i;
        EXPECT_EQ(chrono.GetElapsed(true), expected) << "row " << i;
        EXPECT_EQ(chrono.GetElapsed(true), expected) << "row " << i; // no underflow to ~4.29e9
        Advance(5);
        EXPECT_EQ(chrono.GetElapsed(true), r.pausedWhileAsking ? 130u : 155u) << "row " << i;
        EXPECT_EQ(chrono.GetElapsed(false), r.pausedWhileAsking ? 30u : 55u) << "row " << i;
        EXPECT_EQ(chrono.GetElapsedActiveDelay(), r.pausedWhileAsking ? 130u : 155u) << "row " << i;
        ++i;
    }
}

// A stopwatch that stays suspended across a new lap counts the new lap as
// paused from its start.
TEST_F(GuChronoFake, SuspendedAcrossALap)
{
    GuChrono chrono;
    Advance(50);
    chrono.Suspend();
    Advance(30);
    EXPECT_EQ(chrono.GetElapsed(false), 50u);
    Advance(40);
    chrono.Restart();
    Advance(25);
    EXPECT_EQ(chrono.GetElapsed(false), 25u);
}

TEST_F(GuChronoFake, StartsSuspended)
{
    GuChrono chrono(7, true);
    EXPECT_TRUE(chrono.IsSuspended());
    Advance(100);
    chrono.Restart();
    Advance(20);
    EXPECT_EQ(chrono.GetElapsed(false), 20u);
}

TEST_F(GuChronoFake, CounterAndConversion)
{
    GuChrono chrono;
    const uint32_t start = GuChrono::GetCounter();
    Advance(1234);
    EXPECT_EQ(GuChrono::GetCounter() - start, 1234u);
    EXPECT_TRUE(GuChrono::InitCounter());
    EXPECT_FLOAT_EQ(GuChrono::FromTickCountToMillisec(1000, 2.0f), 500.0f);
    duvuro::detail::SetTickSource(&FailingTicks);
    EXPECT_EQ(GuChrono::GetCounter(), 0xFFFFFFFFu);
}

TEST_F(GuChronoFake, ClockAccumulates)
{
    GuClock clock;
    for (int i = 0; i < 2; ++i) {
        clock.startRecord();
        Advance(250);
        clock.stopRecord();
        Advance(1000); // between the records: not counted
    }
    EXPECT_DOUBLE_EQ(clock.getTime(), 0.5);
    clock.resetClock();
    EXPECT_DOUBLE_EQ(clock.getTime(), 0.0);
    GuClock given(1.25);
    EXPECT_DOUBLE_EQ(given.getTime(), 1.25);
}

// The one check on the real clock, loose on purpose: a 200 ms sleep.
TEST(GuChronoRealClock, SleepIsMeasured)
{
    GuChrono chrono;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const uint32_t elapsed = chrono.GetElapsed(false);
    EXPECT_GE(elapsed, 150u);
    EXPECT_LE(elapsed, 2000u);
}

TEST(GuDate, Comparisons)
{
    struct Row {
        long long a;
        long long b;
        bool less;
        bool equal;
    } rows[] = {
        {5, 7, true, false},
        {-1, 0, true, false},
        {7, 7, false, true},
        {0x7FFFFFFFFFFFLL, 1, false, false},
    };
    int i = 0;
    for (const Row& r : rows) {
        const GuDate a(r.a), b(r.b);
        EXPECT_EQ(a < b, r.less) << "row " << i;
        EXPECT_EQ(a <= b, r.less || r.equal) << "row " << i;
        EXPECT_EQ(a > b, !r.less && !r.equal) << "row " << i;
        EXPECT_EQ(a >= b, !r.less) << "row " << i;
        EXPECT_EQ(a == b, r.equal) << "row " << i;
        EXPECT_EQ(a != b, !r.equal) << "row " << i;
        ++i;
    }
    GuDate d;
    d = 42LL;
    EXPECT_EQ(d.getDate(), 42);
    EXPECT_EQ(static_cast<long long>(d), 42);
    const long long before = duvuro::os::WallSeconds();
    const GuDate now;
    EXPECT_GE(now.getDate(), before);
    EXPECT_LE(now.getDate(), duvuro::os::WallSeconds());
}
