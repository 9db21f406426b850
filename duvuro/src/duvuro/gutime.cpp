// Time and dates on the operating-system layer's monotonic and wall clocks.
#include "duvuro/gutime.h"

#include <atomic>

#include "duvuro/os/guos.h"

namespace {

int64_t SystemTicks() { return duvuro::os::MonotonicMs(); }

std::atomic<duvuro::detail::TickSource> g_tickSource{&SystemTicks};

// The process-wide counter state, without a lock: it is set once, by the
// first stopwatch made.
struct CounterState {
    bool initialised = false;
    int64_t baseTick = 0;
    int32_t ticksPerSecond = 1000;
    float tickFactor = 1.0f; // milliseconds per tick
};

CounterState& Counter()
{
    static CounterState state;
    return state;
}

// Tick arithmetic wraps like the 32-bit counter it works on.
inline int32_t Minus(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t Plus(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

int64_t Clock() { return g_tickSource.load(std::memory_order_relaxed)(); }

// The counter: the clock minus the base, or -1 when the clock fails.
int32_t CounterNow()
{
    const int64_t now = Clock();
    if (now < 0)
        return -1;
    return int32_t(uint32_t(uint64_t(now - Counter().baseTick)));
}

} // namespace

namespace duvuro {
namespace detail {

TickSource SetTickSource(TickSource source)
{
    TickSource previous = g_tickSource.exchange(source ? source : &SystemTicks);
    Counter().initialised = false;
    return previous == &SystemTicks ? nullptr : previous;
}

} // namespace detail
} // namespace duvuro

// ---- GuChrono ----------------------------------------------------------------------------

GuChrono::GuChrono(int number, bool suspended) : m_nNumber(number)
{
    CounterState& state = Counter();
    if (!state.initialised)
        state.initialised = InitCounter();
    Initialize(suspended);
}

void GuChrono::Initialize(bool suspended)
{
    m_bSuspended = suspended;
    m_nTotalPaused = 0;
    m_nTotalActive = 0;
    m_nPausedInLap = 0;
    m_nStart = CounterNow();
    m_nLapStart = m_nPauseStart = CounterNow();
}

bool GuChrono::InitCounter()
{
    CounterState& state = Counter();
    if (state.initialised)
        return true;
    state.tickFactor = 1.0f;
    state.ticksPerSecond = 1000;
    const int64_t now = Clock();
    state.baseTick = now < 0 ? 0 : now;
    return now >= 0;
}

uint32_t GuChrono::GetCounter() { return uint32_t(CounterNow()); }

float GuChrono::FromTickCountToMillisec(unsigned ticks, float divisor)
{
    return float(ticks) * Counter().tickFactor / divisor;
}

void GuChrono::Suspend()
{
    if (m_bSuspended)
        return;
    m_bSuspended = true;
    m_nPauseStart = CounterNow();
}

void GuChrono::Restart()
{
    if (!m_bSuspended)
        return;
    m_bSuspended = false;
    m_nPausedInLap = Plus(m_nPausedInLap, Minus(CounterNow(), m_nPauseStart));
}

uint32_t GuChrono::GetElapsed(bool total)
{
    const int32_t now = CounterNow();
    // A pause still running counts up to now without being stored: storing
    // it while the pause start stays would add the same pause again at every
    // call, until the lap's pauses exceed the lap itself.
    int32_t pausedInLap = m_nPausedInLap;
    if (m_bSuspended)
        pausedInLap = Plus(pausedInLap, Minus(now, m_nPauseStart));
    const int32_t lapActive = Minus(Minus(now, m_nLapStart), pausedInLap);
    if (total) {
        // The lap goes on; the totals take it only when it ends, so a later
        // call does not count it again.
        return uint32_t(Plus(m_nTotalActive, lapActive));
    }
    m_nTotalPaused = Plus(m_nTotalPaused, pausedInLap);
    m_nTotalActive = Plus(m_nTotalActive, lapActive);
    m_nPausedInLap = 0;
    m_nLapStart = m_nPauseStart = CounterNow();
    return uint32_t(lapActive);
}

// ---- GuClock ---------------------------------------------------------------------------------

GuClock::GuClock(double seconds) : m_dTime(seconds) { m_nStartTick = m_nStopTick = int32_t(Clock()); }

void GuClock::startRecord() { m_nStartTick = int32_t(Clock()); }

void GuClock::stopRecord()
{
    m_nStopTick = int32_t(Clock());
    m_dTime += double(Minus(m_nStopTick, m_nStartTick)) / 1000.0;
}

void GuClock::resetClock()
{
    m_dTime = 0;
    m_nStartTick = m_nStopTick = int32_t(Clock());
}

// ---- GuDate ------------------------------------------------------------------------------------

GuDate::GuDate() : m_nDate(duvuro::os::WallSeconds()) {}
