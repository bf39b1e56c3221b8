#include "picture/frame_picture.h"

#include <stddef.h>

#include "picture/dac_colour.h"

namespace mirax {

FramePicture::FramePicture(int width, int height)
    : width_(width), height_(height), scaler_(MODE13H_WIDTH, MODE13H_HEIGHT, width, height), source_(MODE13H_BYTES),
      rgb_(size_t(width) * size_t(height) * 3) {}

const std::vector<uint8_t>& FramePicture::render(const uint8_t* indices, const uint8_t* dac_rgb6) {
    // The same colours as the palette of the indexed PNG frames.
    uint32_t colours[DAC_COLOURS];
    dac_colours(dac_rgb6, COLOUR_XRGB, colours);
    if (width_ == MODE13H_WIDTH && height_ == MODE13H_HEIGHT) {
        // The picture as it is: no scaling step.
        for (size_t i = 0; i < source_.size(); ++i) {
            uint32_t c = colours[indices[i]];
            rgb_[3 * i] = uint8_t(c >> 16);
            rgb_[3 * i + 1] = uint8_t(c >> 8);
            rgb_[3 * i + 2] = uint8_t(c);
        }
        return rgb_;
    }
    for (size_t i = 0; i < source_.size(); ++i) source_[i] = colours[indices[i]];
    scaler_.scale(source_.data(), rgb_.data());
    return rgb_;
}

}  // namespace mirax
