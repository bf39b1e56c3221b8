// Where a frame's register writes land in a sample stream.
//
// Mode 13h shows a frame every 800 x 449 dots of the 25.175 MHz dot clock,
// so frame f begins f x 359200 / 25175000 seconds after frame 0. The writes
// made during frame f take effect at the first sample of that moment,
// rounded down: floor(f x rate x 359200 / 25175000). 359200 / 25175000
// reduces to 1796 / 125875.
#pragma once

#include <stdint.h>

namespace mirax {

constexpr uint32_t OPL_NATIVE_RATE_HZ = 49716;  // 14.318 MHz / 288
constexpr uint32_t VGM_RATE_HZ = 44100;         // the sample unit of VGM waits

constexpr uint64_t FRAME_SAMPLES_NUMERATOR = 1796;
constexpr uint64_t FRAME_SAMPLES_DENOMINATOR = 125875;

// Exact for every 32-bit frame number and rate: the frame is split so that
// no product leaves 64 bits.
constexpr uint64_t sample_of_frame(uint32_t frame, uint32_t rate_hz) {
    uint64_t whole = frame / FRAME_SAMPLES_DENOMINATOR;
    uint64_t part = frame % FRAME_SAMPLES_DENOMINATOR;
    uint64_t per_denominator = uint64_t(rate_hz) * FRAME_SAMPLES_NUMERATOR;
    return whole * per_denominator + part * per_denominator / FRAME_SAMPLES_DENOMINATOR;
}

// One value written to an OPL2 register during a frame (0 = before the
// first frame).
struct OplFrameWrite {
    uint32_t frame = 0;
    uint8_t reg = 0;
    uint8_t value = 0;
};

}  // namespace mirax
