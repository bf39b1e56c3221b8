// The machine of the test builds: the real PC with the recorder of
// probe.h watching the two ports it needs, the retrace status and the
// keyboard, and the program's exit. Every other port access runs as in
// mirax.exe, so the timing it measures is the program's own.
#pragma once

#include <stdint.h>

#include "dos/probe/probe.h"

namespace mirax {

constexpr uint16_t PORT_SINK_BYTES = 32;

struct Pc {
    uint8_t port_sink[PORT_SINK_BYTES] = {};  // what REP INSB reads, never looked at
    Probe probe;
};

constexpr bool port_is_observed(uint16_t port) { return port == PROBE_STATUS_PORT || port == PROBE_KEYBOARD_PORT; }
inline uint8_t observe_port_in(Pc& pc, uint16_t port, uint8_t value) { return pc.probe.on_port_in(port, value); }
inline void observe_exit(Pc& pc) { pc.probe.on_exit(); }

}  // namespace mirax
