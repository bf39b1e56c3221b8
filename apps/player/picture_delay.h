// Holds the intro's finished frames back by a whole number of frames before
// they go to the window, so that each frame is seen when its sound is
// heard: the live sound reaches the speaker a device buffer and the
// schedule's lead after its frame, and the picture waits about as long.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "apps/player/frame_mailbox.h"
#include "intro/core/hardware.h"

namespace mirax {

class PictureDelay {
public:
    // The whole frames nearest to `delay_ms`.
    static uint32_t frames_for(double delay_ms) {
        const double period_ms = 1000.0 * FRAME_RATE_DENOMINATOR / FRAME_RATE_NUMERATOR;
        return delay_ms > 0 ? uint32_t(std::lround(delay_ms / period_ms)) : 0;
    }

    explicit PictureDelay(uint32_t frames) : held_(frames) {}

    uint32_t frames() const { return uint32_t(held_.size()); }

    // Takes frame `frame` and posts the one taken `frames()` before it, once
    // there is one.
    void pass(const uint8_t* pixels, const std::array<uint8_t, DAC_BYTES>& dac, uint32_t frame, FrameMailbox& mailbox) {
        if (held_.empty()) {
            mailbox.post(pixels, dac, frame);
            return;
        }
        // Each frame takes the place of the one taken frames() before it.
        PostedFrame& place = held_[taken_ % held_.size()];
        if (taken_++ >= held_.size()) mailbox.post(place.pixels.data(), place.dac, place.frame);
        std::memcpy(place.pixels.data(), pixels, place.pixels.size());
        place.dac = dac;
        place.frame = frame;
    }

private:
    std::vector<PostedFrame> held_;
    uint64_t taken_ = 0;
};

}  // namespace mirax
