// What this machine gives the capture: the cores it may run on and the
// memory that is free for it.
#pragma once

#include <stdint.h>

namespace mirax {

// The processors this process may run on (its affinity, so that under
// `taskset -c 0,1` it is 2 however many the machine has); at least 1.
unsigned usable_cores();

// MemAvailable of /proc/meminfo in bytes: what can be had without
// swapping; 0 when it cannot be read.
uint64_t available_memory_bytes();

}  // namespace mirax
