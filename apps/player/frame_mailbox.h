// Hands finished frames from the intro's thread to the display thread. The
// intro never waits for the display: each new frame replaces the one not yet
// shown, and the display always takes the newest.
#pragma once

#include <stdint.h>

#include <array>
#include <cstring>
#include <mutex>

#include "intro/core/hardware.h"

namespace mirax {

struct PostedFrame {
    std::array<uint8_t, MODE13H_BYTES> pixels{};  // mode-13h colour indices
    std::array<uint8_t, DAC_BYTES> dac{};         // 6-bit red, green, blue
    uint32_t frame = 0;                           // frames run when it was finished
};

class FrameMailbox {
public:
    void post(const uint8_t* pixels, const std::array<uint8_t, DAC_BYTES>& dac, uint32_t frame) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::memcpy(latest_.pixels.data(), pixels, latest_.pixels.size());
        latest_.dac = dac;
        latest_.frame = frame;
        fresh_ = true;
    }
    // Copies the newest frame into `out` if one arrived since the last take.
    bool take(PostedFrame& out) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!fresh_) return false;
        out = latest_;
        fresh_ = false;
        return true;
    }

private:
    std::mutex mutex_;
    PostedFrame latest_;
    bool fresh_ = false;
};

}  // namespace mirax
