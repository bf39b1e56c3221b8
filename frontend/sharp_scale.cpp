/*
 * Enlarges a picture as if each pixel were first repeated a whole number of times and the result
 * stretched bilinearly, so blending happens only near source pixel edges. The constructor works
 * out positions and weights once per column and row; scaling then reads the source through them
 * and never builds the intermediate picture.
 */
#include "frontend/sharp_scale.h"

#include <algorithm>

namespace mirax {

ScaleSize integer_prescale(int source_width, int source_height, int target_width, int target_height) {
    // The floor of 1 keeps the factor usable as a divisor when the target is smaller than the
    // source.
    return {std::max(1, target_width / source_width), std::max(1, target_height / source_height)};
}

SharpScaler::SharpScaler(int source_width, int source_height, int target_width, int target_height)
    : source_width_(source_width), target_width_(target_width), target_height_(target_height) {
    ScaleSize factor = integer_prescale(source_width, source_height, target_width, target_height);
    columns_ = taps(source_width, factor.width, target_width);
    rows_ = taps(source_height, factor.height, target_height);
}

// For each output position, the two pixels of the integer-scaled picture it
// falls between (sampled at pixel centres) and their blend, expressed in
// source pixels, since every block of `factor` scaled pixels is one source
// pixel.
std::vector<SharpScaler::Tap> SharpScaler::taps(int source, int factor, int target) {
    std::vector<Tap> result;
    result.resize(size_t(target));
    const int64_t scaled = int64_t(source) * factor;
    for (int i = 0; i < target; ++i) {
        // Centre of output pixel i in scaled-picture coordinates, in 1/256.
        int64_t pos = ((2 * int64_t(i) + 1) * scaled * 256) / (2 * int64_t(target)) - 128;
        // The outermost centres can fall outside: 320 to 800 (factor 2) gives -26 for i = 0.
        pos = std::clamp<int64_t>(pos, 0, (scaled - 1) * 256);
        int64_t s0 = pos >> 8;
        int64_t s1 = std::min<int64_t>(s0 + 1, scaled - 1);
        // There i = 1 gives 179, between scaled pixels 0 and 1, both source pixel 0, so nothing
        // blends; i = 2 gives 384, half source pixel 0 and half 1.
        result[size_t(i)] = {int(s0 / factor), int(s1 / factor), int(pos & 255)};
    }
    return result;
}

void SharpScaler::scale(const uint32_t* source, uint8_t* rgb) const {
    for (int y = 0; y < target_height_; ++y) {
        const Tap& row = rows_[size_t(y)];
        const uint32_t* line0 = source + row.index0 * source_width_;
        const uint32_t* line1 = source + row.index1 * source_width_;
        uint8_t* out = rgb + size_t(y) * size_t(target_width_) * 3;
        for (int x = 0; x < target_width_; ++x) {
            const Tap& column = columns_[size_t(x)];
            uint32_t p00 = line0[column.index0], p01 = line0[column.index1];
            uint32_t p10 = line1[column.index0], p11 = line1[column.index1];
            for (int shift = 16; shift >= 0; shift -= 8) {
                int a = int((p00 >> shift) & 255), b = int((p01 >> shift) & 255);
                int c = int((p10 >> shift) & 255), d = int((p11 >> shift) & 255);
                int top = a * (256 - column.weight1) + b * column.weight1;
                int bottom = c * (256 - column.weight1) + d * column.weight1;
                // Each weight pair sums to 256, so the total carries a factor of 65536; adding
                // half of it rounds to nearest.
                int value = (top * (256 - row.weight1) + bottom * row.weight1 + (1 << 15)) >> 16;
                *out++ = uint8_t(value);
            }
        }
    }
}

}  // namespace mirax
