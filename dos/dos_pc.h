// The machine of the real-mode DOS build. The real PC keeps its own state,
// so `Pc` holds nothing but what the test build records about the run.
#pragma once

#include <stdint.h>

#include "intro/core/platform.h"

#ifdef MIRAX_DOS_PROBE
#include "dos/probe.h"
#endif

namespace mirax {

struct Pc {
#ifdef MIRAX_DOS_PROBE
    Probe probe;
#else
    uint8_t unused = 0;  // an empty struct would still take a byte
#endif
};

}  // namespace mirax
