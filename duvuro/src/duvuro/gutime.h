// Time and dates: a stopwatch with laps and pauses (GuChrono), an
// accumulating timer in seconds (GuClock) and a point in time in seconds
// since 1970 (GuDate).
#ifndef DUVURO_GUTIME_H
#define DUVURO_GUTIME_H

#include <cstdint>
#include <type_traits>

#include "duvuro/gutypes.h"

// A stopwatch counting milliseconds of the process's monotonic clock. The
// counter and the stopwatch's fields are 32-bit and wrap after about 24 days.
class DUVURO_API GuChrono {
public:
    GuChrono(int number = 0, bool suspended = false);
    ~GuChrono() {}

    void Suspend();
    void Restart();
    // Active ticks of the current lap; a new lap begins. With total, the
    // active ticks of all laps so far, the current one included, and the lap
    // goes on: asking twice never counts a stretch twice.
    uint32_t GetElapsed(bool total);
    uint32_t GetIntermediate() { return GetElapsed(false); }
    // The active ticks of the finished laps.
    uint32_t GetElapsedActiveDelay() const { return uint32_t(m_nTotalActive); }
    bool IsSuspended() const { return m_bSuspended; }

    static bool InitCounter();
    // The counter now; 0xFFFFFFFF when the clock fails.
    static uint32_t GetCounter();
    static float FromTickCountToMillisec(unsigned ticks, float divisor);

private:
    void Initialize(bool suspended);

    int32_t m_nStart;
    int32_t m_nLapStart;
    int32_t m_nPauseStart;
    int32_t m_nPausedInLap;
    int32_t m_nTotalPaused;
    int32_t m_nTotalActive;
    bool m_bSuspended;
    [[maybe_unused]] int32_t m_nNumber; // given to the constructor and kept; nothing reads it
};

// An accumulating timer: the seconds between each start and stop add up.
class DUVURO_API GuClock {
public:
    GuClock(double seconds = 0);
    ~GuClock() {}

    void startRecord();
    void stopRecord();
    void resetClock();
    double getTime() const { return m_dTime; }

private:
    int32_t m_nStartTick;
    int32_t m_nStopTick;
    double m_dTime;
};

// Seconds since 1970-01-01 00:00 UTC.
class DUVURO_API GuDate {
public:
    // The current calendar time.
    GuDate();
    GuDate(long long seconds) : m_nDate(seconds) {}
    GuDate(const GuDate& other) = default;
    ~GuDate() {}
    GuDate& operator=(const GuDate& other) = default;
    GuDate& operator=(long long seconds)
    {
        m_nDate = seconds;
        return *this;
    }

    long long getDate() const { return m_nDate; }
    operator long long() const { return m_nDate; }

    bool operator==(const GuDate& other) const { return m_nDate == other.m_nDate; }
    bool operator!=(const GuDate& other) const { return m_nDate != other.m_nDate; }
    bool operator<(const GuDate& other) const { return m_nDate < other.m_nDate; }
    bool operator<=(const GuDate& other) const { return m_nDate <= other.m_nDate; }
    bool operator>(const GuDate& other) const { return m_nDate > other.m_nDate; }
    bool operator>=(const GuDate& other) const { return m_nDate >= other.m_nDate; }

    // A date compared with a number of seconds of any integer type, either
    // way round: the number is compared as a signed 64-bit value. Without
    // these, d == -1 (the failure value) could mean both the member
    // comparison and the built-in one through the conversion to long long.
    template <typename T, typename = typename std::enable_if<std::is_integral<T>::value>::type>
    friend bool operator==(const GuDate& a, T b)
    {
        return a.m_nDate == static_cast<long long>(b);
    }
    template <typename T, typename = typename std::enable_if<std::is_integral<T>::value>::type>
    friend bool operator!=(const GuDate& a, T b)
    {
        return a.m_nDate != static_cast<long long>(b);
    }
    template <typename T, typename = typename std::enable_if<std::is_integral<T>::value>::type>
    friend bool operator<(const GuDate& a, T b)
    {
        return a.m_nDate < static_cast<long long>(b);
    }
    template <typename T, typename = typename std::enable_if<std::is_integral<T>::value>::type>
    friend bool operator<=(const GuDate& a, T b)
    {
        return a.m_nDate <= static_cast<long long>(b);
    }
    template <typename T, typename = typename std::enable_if<std::is_integral<T>::value>::type>
    friend bool operator>(const GuDate& a, T b)
    {
        return a.m_nDate > static_cast<long long>(b);
    }
    template <typename T, typename = typename std::enable_if<std::is_integral<T>::value>::type>
    friend bool operator>=(const GuDate& a, T b)
    {
        return a.m_nDate >= static_cast<long long>(b);
    }
    template <typename T, typename = typename std::enable_if<std::is_integral<T>::value>::type>
    friend bool operator==(T a, const GuDate& b)
    {
        return static_cast<long long>(a) == b.m_nDate;
    }
    template <typename T, typename = typename std::enable_if<std::is_integral<T>::value>::type>
    friend bool operator!=(T a, const GuDate& b)
    {
        return static_cast<long long>(a) != b.m_nDate;
    }
    template <typename T, typename = typename std::enable_if<std::is_integral<T>::value>::type>
    friend bool operator<(T a, const GuDate& b)
    {
        return static_cast<long long>(a) < b.m_nDate;
    }
    template <typename T, typename = typename std::enable_if<std::is_integral<T>::value>::type>
    friend bool operator<=(T a, const GuDate& b)
    {
        return static_cast<long long>(a) <= b.m_nDate;
    }
    template <typename T, typename = typename std::enable_if<std::is_integral<T>::value>::type>
    friend bool operator>(T a, const GuDate& b)
    {
        return static_cast<long long>(a) > b.m_nDate;
    }
    template <typename T, typename = typename std::enable_if<std::is_integral<T>::value>::type>
    friend bool operator>=(T a, const GuDate& b)
    {
        return static_cast<long long>(a) >= b.m_nDate;
    }

private:
    int64_t m_nDate;
};

namespace duvuro {
namespace detail {

// The clock that GuChrono and GuClock read: milliseconds of a monotonic
// clock, a negative value when it fails. By default the process's
// monotonic milliseconds; tests put a clock of their own in its place.
typedef int64_t (*TickSource)();
// Null restores the default; the previous source is returned. The stopwatch
// counter takes its base anew from the new source.
DUVURO_API TickSource SetTickSource(TickSource source);

} // namespace detail
} // namespace duvuro

#endif
