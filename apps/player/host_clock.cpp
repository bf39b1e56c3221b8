/*
 * Reads and sleeps on one monotonic clock, with ticks as whole nanoseconds, so a deadline computed
 * from host_ticks can be slept to directly.
 */
#include "apps/player/host_clock.h"

#include <errno.h>
#include <sys/prctl.h>
#include <time.h>

namespace mirax {

namespace {
constexpr uint64_t NANOSECONDS_PER_SECOND = 1000000000;
}

uint64_t host_ticks() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * NANOSECONDS_PER_SECOND + uint64_t(now.tv_nsec);
}

uint64_t host_ticks_per_second() { return NANOSECONDS_PER_SECOND; }

void host_sleep_until(uint64_t deadline_ticks) {
    timespec until{};
    until.tv_sec = time_t(deadline_ticks / NANOSECONDS_PER_SECOND);
    // The remainder stays below one second, as timespec requires: 2500000000 ticks become 2 s and
    // 500000000 ns.
    until.tv_nsec = long(deadline_ticks % NANOSECONDS_PER_SECOND);
    // The error comes back as the result, not in errno; anything but EINTR ends the wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

void host_set_timer_slack(uint64_t slack_ns) {
    prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack_ns), 0UL, 0UL, 0UL);
}

}  // namespace mirax
