// The player's clock: the counter that paces the frames and the sound, and
// sleeping on it.
#pragma once

#include <stdint.h>

namespace mirax {

// CLOCK_MONOTONIC in nanoseconds: the clock the kernel can also sleep on to
// an absolute time.
uint64_t host_ticks();
uint64_t host_ticks_per_second();
// Sleeps until host_ticks() reads `deadline_ticks` (at once if it already
// has). An absolute deadline does not drift however late each wake-up is,
// and a signal only restarts the same wait.
void host_sleep_until(uint64_t deadline_ticks);
// Asks the kernel to keep this thread's timed sleeps to `slack_ns` instead
// of its default 50 us.
void host_set_timer_slack(uint64_t slack_ns);

}  // namespace mirax
