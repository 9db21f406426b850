// Waiting on a word: the Linux futex, with deadlines of the monotonic clock.
#include <cerrno>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "duvuro/os/guos.h"
#include "duvuro/os/posix/posix_wait.h"

namespace duvuro {
namespace os {
namespace detail {

namespace {

const int64_t kNsPerMs = 1000000;
const int64_t kNsPerSecond = 1000000000;
// Beyond this a limit means nothing any more (about 292 years in
// nanoseconds would overflow; a century is plenty).
const uint64_t kLongestLimitMs = uint64_t(100) * 365 * 24 * 3600 * 1000;

} // namespace

int64_t MonotonicNs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

Deadline::Deadline(uint64_t milliseconds)
    : at_(milliseconds == WaitForever || milliseconds > kLongestLimitMs
              ? -1
              : MonotonicNs() + int64_t(milliseconds) * kNsPerMs)
{
}

int64_t Deadline::Left() const
{
    if (Unlimited())
        return INT64_MAX;
    const int64_t left = at_ - MonotonicNs();
    return left > 0 ? left : 0;
}

void WaitWhile(const uint32_t* word, uint32_t expected, bool shared, const Deadline& deadline)
{
    // FUTEX_WAIT_BITSET takes an absolute time of the monotonic clock, so a
    // wait interrupted by a signal resumes against the same deadline.
    const int op = FUTEX_WAIT_BITSET | (shared ? 0 : FUTEX_PRIVATE_FLAG);
    struct timespec at;
    struct timespec* limit = nullptr;
    if (!deadline.Unlimited()) {
        at.tv_sec = time_t(deadline.At() / kNsPerSecond);
        at.tv_nsec = long(deadline.At() % kNsPerSecond);
        limit = &at;
    }
    syscall(SYS_futex, word, op, expected, limit, nullptr, FUTEX_BITSET_MATCH_ANY);
}

void Wake(const uint32_t* word, int count, bool shared)
{
    const int op = FUTEX_WAKE | (shared ? 0 : FUTEX_PRIVATE_FLAG);
    syscall(SYS_futex, word, op, count, nullptr, nullptr, 0);
}

} // namespace detail
} // namespace os
} // namespace duvuro
