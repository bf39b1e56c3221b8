#include "picture/sharp_scale.h"

#include <algorithm>
#include <cstring>

namespace mirax {

ScaleSize integer_prescale(int source_width, int source_height, int target_width, int target_height) {
    return {std::max(1, target_width / source_width), std::max(1, target_height / source_height)};
}

SharpScaler::SharpScaler(int source_width, int source_height, int target_width, int target_height)
    : source_width_(source_width), source_height_(source_height), target_width_(target_width),
      target_height_(target_height) {
    ScaleSize factor = integer_prescale(source_width, source_height, target_width, target_height);
    columns_ = sharp_scale_taps(source_width, factor.width, target_width);
    rows_ = sharp_scale_taps(source_height, factor.height, target_height);
}

std::vector<ScaleTap> sharp_scale_taps(int source, int factor, int target) {
    std::vector<ScaleTap> result;
    result.resize(size_t(target));
    const int64_t scaled = int64_t(source) * factor;
    for (int i = 0; i < target; ++i) {
        // Centre of output pixel i in scaled-picture coordinates, in 1/256.
        int64_t pos = ((2 * int64_t(i) + 1) * scaled * 256) / (2 * int64_t(target)) - 128;
        pos = std::clamp<int64_t>(pos, 0, (scaled - 1) * 256);
        int64_t s0 = pos >> 8;
        int64_t s1 = std::min<int64_t>(s0 + 1, scaled - 1);
        result[size_t(i)] = {int(s0 / factor), int(s1 / factor), int(pos & 255)};
    }
    return result;
}

// Separable: the horizontal blend of a source line is the same for every
// output line drawn from it, so it is done once per source line; the result
// equals blending the four neighbours of each output pixel at once.
void SharpScaler::scale(const uint32_t* source, uint8_t* rgb) const {
    const size_t wide_width = size_t(target_width_) * 3;
    wide_lines_.resize(wide_width * size_t(source_height_));
    for (int y = 0; y < source_height_; ++y) {
        const uint32_t* line = source + size_t(y) * size_t(source_width_);
        uint16_t* wide = wide_lines_.data() + size_t(y) * wide_width;
        for (int x = 0; x < target_width_; ++x) {
            const ScaleTap& column = columns_[size_t(x)];
            uint32_t p0 = line[column.index0], p1 = line[column.index1];
            for (int shift = 16; shift >= 0; shift -= 8) {
                int a = int((p0 >> shift) & 255), b = int((p1 >> shift) & 255);
                *wide++ = uint16_t(a * (256 - column.weight1) + b * column.weight1);
            }
        }
    }
    // Most output lines lie inside one source line's block: they are that
    // line rounded, made once. Only the lines across a seam are blended.
    narrow_lines_.resize(wide_width * size_t(source_height_));
    for (size_t i = 0; i < narrow_lines_.size(); ++i) narrow_lines_[i] = uint8_t((wide_lines_[i] + 128) >> 8);
    for (int y = 0; y < target_height_; ++y) {
        const ScaleTap& row = rows_[size_t(y)];
        uint8_t* out = rgb + size_t(y) * wide_width;
        if (row.index0 == row.index1 || row.weight1 == 0) {
            std::memcpy(out, narrow_lines_.data() + size_t(row.index0) * wide_width, wide_width);
            continue;
        }
        const uint16_t* top = wide_lines_.data() + size_t(row.index0) * wide_width;
        const uint16_t* bottom = wide_lines_.data() + size_t(row.index1) * wide_width;
        const uint32_t w0 = uint32_t(256 - row.weight1), w1 = uint32_t(row.weight1);
        for (size_t i = 0; i < wide_width; ++i) out[i] = uint8_t((top[i] * w0 + bottom[i] * w1 + (1u << 15)) >> 16);
    }
}

}  // namespace mirax
