// The output stage of an FM sound card: the chip's DAC reaches the line
// out through a coupling capacitor, which passes no DC. Waveforms 1 to 3 of
// the OPL2 are one-sided, so an emulator's raw output carries a large DC
// that a real card never lets through. This is that capacitor: a
// first-order high-pass with its corner at 2 Hz,
//
//     y[n] = x[n] - x[n-1] + p * y[n-1],   p = 1 - 2*pi*2 Hz / rate,
//
// about 3 dB down at 2 Hz and less than 0.05 dB down at 20 Hz and above.
//
// Everything is integer arithmetic with fixed rounding, so every compiler
// and target (this host, WebAssembly) gives the same samples bit for bit.
// The header depends on nothing but <stdint.h> and <stddef.h>.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace mirax {

class DcBlocker {
public:
    // The programs use 4000..192000 Hz. At 13 Hz and below the pole would
    // leave the unit circle; there the filter only takes differences.
    explicit DcBlocker(uint32_t rate_hz) : pole_q24_(pole_for(rate_hz)) {}

    // The next output sample for input `x`. The output is saturated to the
    // 16-bit range: a full-scale swing right after a long full-scale DC can
    // exceed it, as it would clip at the card's output amplifier.
    int16_t step(int16_t x) {
        int64_t feedback = (state_q16_ * pole_q24_ + HALF_Q24) >> 24;  // arithmetic shift: floor
        state_q16_ = ((int64_t(x) - previous_input_) << 16) + feedback;
        previous_input_ = x;
        int64_t out = (state_q16_ + HALF_Q16) >> 16;
        if (out > INT16_MAX) return INT16_MAX;
        if (out < INT16_MIN) return INT16_MIN;
        return int16_t(out);
    }

    // Filters `count` samples in place.
    void process(int16_t* samples, size_t count) {
        for (size_t i = 0; i < count; ++i) samples[i] = step(samples[i]);
    }

private:
    static constexpr int64_t ONE_Q24 = int64_t(1) << 24;
    static constexpr int64_t HALF_Q24 = int64_t(1) << 23;
    static constexpr int64_t HALF_Q16 = int64_t(1) << 15;
    // 2 * pi * 2 Hz in units of 2^-24, rounded: 210828714.13.
    static constexpr uint64_t TWO_PI_CORNER_Q24 = 210828714;

    static constexpr int64_t pole_for(uint32_t rate_hz) {
        if (rate_hz <= 13) return 0;
        return ONE_Q24 - int64_t((TWO_PI_CORNER_Q24 + rate_hz / 2) / rate_hz);
    }

    // The state is y[n-1] with 16 fraction bits. |y| stays below 2^17 (y is
    // x minus a low-pass of x), so the product with the pole (below 2^24)
    // stays below 2^57.
    int64_t pole_q24_;
    int64_t state_q16_ = 0;
    int64_t previous_input_ = 0;
};

}  // namespace mirax
