// One 320x200 mode 13h frame (colour indices and the 6-bit DAC) as a
// truecolour picture at the output size, scaled sharply.
#pragma once

#include <stdint.h>

#include <vector>

#include "intro/core/hardware.h"
#include "picture/sharp_scale.h"

namespace mirax {

class FramePicture {
public:
    FramePicture(int width, int height);
    // Returns width x height x 3 bytes of RGB, valid until the next call.
    const std::vector<uint8_t>& render(const uint8_t* indices, const uint8_t* dac_rgb6);
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_;
    int height_;
    SharpScaler scaler_;
    std::vector<uint32_t> source_;
    std::vector<uint8_t> rgb_;
};

}  // namespace mirax
