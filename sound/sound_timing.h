// Where a frame's register writes land in a sample stream.
//
// The writes made during frame f take effect at the first sample of the
// moment frame f begins, rounded down: the frame clock of
// intro/core/hardware.h counted in samples, floor(f x rate x 1796 / 125875).
#pragma once

#include <stdint.h>

#include "intro/core/hardware.h"

namespace mirax {

constexpr uint32_t OPL_NATIVE_RATE_HZ = 49716;  // 14.318 MHz / 288
constexpr uint32_t VGM_RATE_HZ = 44100;         // the sample unit of VGM waits

// Exact for every 32-bit frame number and rate.
constexpr uint64_t sample_of_frame(uint32_t frame, uint32_t rate_hz) { return frame_start(frame, rate_hz); }

// One value written to an OPL2 register during a frame (0 = before the
// first frame).
struct OplFrameWrite {
    uint32_t frame = 0;
    uint8_t reg = 0;
    uint8_t value = 0;
};

}  // namespace mirax
