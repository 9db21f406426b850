// Time: a monotonic millisecond count, wall-clock seconds and local time.
#include <windows.h>

#include <ctime>

#include "duvuro/os/guos.h"

namespace duvuro {
namespace os {

namespace {

int64_t MonotonicRawMs()
{
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return int64_t(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Whole seconds and the rest apart, so the product cannot overflow.
    int64_t ticks = now.QuadPart;
    return ticks / frequency * 1000 + ticks % frequency * 1000 / frequency;
}

// Takes the base while the program starts, so the count is time since the
// process began, as the runtime's clock counts; whoever asks first, even
// from another static initialiser, fixes the same base.
[[maybe_unused]] const int64_t kStartedAt = MonotonicMs();

} // namespace

int64_t MonotonicMs()
{
    static const int64_t base = MonotonicRawMs();
    return MonotonicRawMs() - base;
}

int64_t WallSeconds() { return int64_t(_time64(nullptr)); }

int64_t WallMilliseconds()
{
    // 100-nanosecond intervals since 1601-01-01 UTC.
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const uint64_t ticks = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    const uint64_t kFrom1601To1970 = 116444736000000000ull;
    return int64_t((ticks - kFrom1601To1970) / 10000);
}

bool LocalTimeOf(int64_t seconds, LocalTime* out)
{
    __time64_t t = seconds;
    struct tm tm;
    if (!out || _localtime64_s(&tm, &t) != 0)
        return false;
    out->year = tm.tm_year + 1900;
    out->month = tm.tm_mon + 1;
    out->day = tm.tm_mday;
    out->hour = tm.tm_hour;
    out->minute = tm.tm_min;
    out->second = tm.tm_sec;
    out->weekday = tm.tm_wday;
    out->yearDay = tm.tm_yday;
    out->daylightSaving = tm.tm_isdst > 0;
    return true;
}

} // namespace os
} // namespace duvuro
