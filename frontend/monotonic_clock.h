// The clock that paces the live intro and its sound: CLOCK_MONOTONIC in
// nanoseconds, the clock the kernel can also sleep on to an absolute time.
#pragma once

#include <errno.h>
#include <stdint.h>
#include <time.h>

namespace mirax {

constexpr uint64_t NANOSECONDS_PER_SECOND = 1000000000;

inline uint64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * NANOSECONDS_PER_SECOND + uint64_t(now.tv_nsec);
}

// Sleeps until the clock reads `deadline_ns` (at once if it already has).
// An absolute deadline does not drift however late each wake-up is, and a
// signal only restarts the same wait.
inline void sleep_until_ns(uint64_t deadline_ns) {
    timespec until{};
    until.tv_sec = time_t(deadline_ns / NANOSECONDS_PER_SECOND);
    until.tv_nsec = long(deadline_ns % NANOSECONDS_PER_SECOND);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

}  // namespace mirax
