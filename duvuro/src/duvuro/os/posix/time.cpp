// Time: a monotonic millisecond count, wall-clock seconds and local time.
#include <ctime>

#include "duvuro/os/guos.h"

namespace duvuro {
namespace os {

namespace {

int64_t MonotonicRawMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Takes the base while the program starts, so the count is time since the
// process began, as the Windows runtime's clock counts; whoever asks first,
// even from another static initialiser, fixes the same base.
[[maybe_unused]] const int64_t kStartedAt = MonotonicMs();

} // namespace

int64_t MonotonicMs()
{
    static const int64_t base = MonotonicRawMs();
    return MonotonicRawMs() - base;
}

int64_t WallSeconds() { return int64_t(std::time(nullptr)); }

int64_t WallMilliseconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool LocalTimeOf(int64_t seconds, LocalTime* out)
{
    time_t t = time_t(seconds);
    struct tm tm;
    if (!out)
        return false;
    // localtime_r need not look at TZ again; a changed zone is taken here.
    tzset();
    if (!localtime_r(&t, &tm))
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
