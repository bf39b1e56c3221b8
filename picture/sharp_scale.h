// Sharp scaling of the 320x200 picture to a 4:3 (or any) output size: first
// nearest neighbour to the largest integer multiple that fits, then linear
// interpolation to the exact size. Pixels stay square-edged; only the seams
// between them are blended, so nothing blurs or shimmers.
#pragma once

#include <stdint.h>

#include <vector>

namespace mirax {

struct ScaleSize {
    int width = 0;
    int height = 0;
};

// The integer factors of the nearest-neighbour step (at least 1 each).
ScaleSize integer_prescale(int source_width, int source_height, int target_width, int target_height);

// Where output pixel i of `target` along one axis samples the source: the
// two pixels of the integer-scaled picture it falls between (at pixel
// centres), named as source pixels, since every block of `factor` scaled
// pixels is one source pixel, and the blend between them.
struct ScaleTap {
    int index0 = 0;   // source pixel of the left/upper sample
    int index1 = 0;   // source pixel of the right/lower sample
    int weight1 = 0;  // weight of index1 in 1/256
    bool operator==(const ScaleTap&) const = default;
};
std::vector<ScaleTap> sharp_scale_taps(int source, int factor, int target);

class SharpScaler {
public:
    SharpScaler(int source_width, int source_height, int target_width, int target_height);
    // `source` holds 0xRRGGBB per pixel; `rgb` receives target_width x
    // target_height x 3 bytes.
    void scale(const uint32_t* source, uint8_t* rgb) const;

private:
    int source_width_;
    int source_height_;
    int target_width_;
    int target_height_;
    std::vector<ScaleTap> columns_;
    std::vector<ScaleTap> rows_;
    // Every source line blended across (target_width x 3 values, 256 times
    // the colour), so each output line is one blend of two of them.
    mutable std::vector<uint16_t> wide_lines_;
    mutable std::vector<uint8_t> narrow_lines_;  // the same, rounded to 8 bits
};

}  // namespace mirax
