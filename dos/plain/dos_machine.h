// The machine of mirax.exe. The real PC keeps its own state, so `Pc` holds
// only the buffer that repeated port reads land in, and nothing watches the
// program's port reads or its exit.
#pragma once

#include <stdint.h>

namespace mirax {

constexpr uint16_t PORT_SINK_BYTES = 32;

struct Pc {
    uint8_t port_sink[PORT_SINK_BYTES] = {};  // what REP INSB reads, never looked at
};

constexpr bool port_is_observed(uint16_t) { return false; }
inline uint8_t observe_port_in(Pc&, uint16_t, uint8_t value) { return value; }
inline void observe_exit(Pc&) {}

}  // namespace mirax
