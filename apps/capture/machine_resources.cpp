/*
 * Reads the process's CPU affinity and the kernel's memory figures, with a fallback value when
 * either fails.
 */
#include "apps/capture/machine_resources.h"

#include <sched.h>

#include <cstdio>
#include <thread>

namespace mirax {

unsigned usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The call fails when the kernel's CPU mask outgrows cpu_set_t's 1024 bits.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return unsigned(CPU_COUNT(&set));
    const unsigned online = std::thread::hardware_concurrency();
    return online > 0 ? online : 1;
}

uint64_t available_memory_bytes() {
    // Close-on-exec (e) keeps the descriptor out of child programs.
    std::FILE* meminfo = std::fopen("/proc/meminfo", "re");
    if (!meminfo) return 0;
    uint64_t bytes = 0;
    char line[256];
    while (std::fgets(line, sizeof line, meminfo)) {
        unsigned long long kib = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
            // The kernel's kB is 1024 bytes: 2000 gives 2048000.
            bytes = uint64_t(kib) * 1024;
            break;
        }
    }
    std::fclose(meminfo);
    return bytes;
}

}  // namespace mirax
