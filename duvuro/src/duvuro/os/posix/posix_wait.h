// Waiting on a 32-bit word with a time limit: the futex under the POSIX
// side's mutexes, semaphores, events and thread handles. A word in shared
// memory is waited on across processes; a private one only in-process,
// which the system serves faster.
#ifndef DUVURO_OS_POSIX_WAIT_H
#define DUVURO_OS_POSIX_WAIT_H

#include <cstdint>

namespace duvuro {
namespace os {
namespace detail {

// An absolute time of the monotonic clock in nanoseconds, or none (wait
// without limit).
class Deadline {
public:
    // WaitForever gives none; any other time, also one past 32 bits, is a
    // limit (one beyond centuries is none too).
    explicit Deadline(uint64_t milliseconds);
    bool Unlimited() const { return at_ < 0; }
    // Nanoseconds left, 0 once passed.
    int64_t Left() const;
    bool Passed() const { return !Unlimited() && Left() == 0; }
    int64_t At() const { return at_; }

private:
    int64_t at_;
};

int64_t MonotonicNs();

// Sleeps while *word == expected, until woken, the deadline passes or a
// signal arrives (the caller looks at the word again in each case).
void WaitWhile(const uint32_t* word, uint32_t expected, bool shared, const Deadline& deadline);
// Wakes up to count threads that wait on the word.
void Wake(const uint32_t* word, int count, bool shared);

} // namespace detail
} // namespace os
} // namespace duvuro

#endif
