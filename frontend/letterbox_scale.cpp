/*
 * Scales a picture of colour indices onto a 32-bit surface, in a centred 4:3 area between black
 * bars. resize() does the work that depends on the output size: it places the area and builds, for
 * each output column and row, a tap naming two source positions and the weight of the second.
 * draw() then applies these taps to a frame, widening source lines through the colour table and
 * blending pairs of them, so it relies on the tables and buffers of the last resize().
 */
#include "frontend/letterbox_scale.h"

#include <cstring>

namespace mirax {

namespace {

// a + (b - a) * weight / 256 on each of the four 8-bit channels at once:
// the even and the odd bytes in two multiplies, each lane 16 bits wide.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t weight1) {
    const uint32_t weight0 = 256 - weight1;
    // The weights add up to 256, so a lane reaches at most 255 * 256 + 128 = 65408 and never
    // carries into its neighbour. The 0x80 rounds: 10 and 20 with weight1 64 give (1920 + 1280 +
    // 128) >> 8 = 13.
    uint32_t even = ((a & 0x00FF00FFu) * weight0 + (b & 0x00FF00FFu) * weight1 + 0x00800080u) >> 8;
    // Not shifted back, because the high byte of each product already lies where the odd channel
    // belongs.
    uint32_t odd = ((a >> 8) & 0x00FF00FFu) * weight0 + ((b >> 8) & 0x00FF00FFu) * weight1 + 0x00800080u;
    return (even & 0x00FF00FFu) | (odd & 0xFF00FF00u);
}

}  // namespace

PixelRect aspect_area(int width, int height) {
    PixelRect area{0, 0, width, height};
    // Cross-multiplied in 64 bits to avoid overflow and fractions. 1920x1080 is too wide (5760 >
    // 4320) and gives 1440x1080 at x = 240; 1000x1000 gives 1000x750 at y = 125.
    if (int64_t(width) * 3 > int64_t(height) * 4) {
        area.width = int(int64_t(height) * 4 / 3);
        area.x = (width - area.width) / 2;
    } else {
        area.height = int(int64_t(width) * 3 / 4);
        area.y = (height - area.height) / 2;
    }
    return area;
}

LetterboxScaler::LetterboxScaler(int source_width, int source_height)
    : source_width_(source_width), source_height_(source_height) {}

void LetterboxScaler::resize(int width, int height) {
    width_ = width;
    height_ = height;
    area_ = aspect_area(width, height);
    bars_pending_ = true;
    columns_.clear();
    rows_.clear();
    // The taps stay empty for an empty area, so draw() then has no picture rows to write.
    if (area_.width <= 0 || area_.height <= 0) return;
    ScaleSize factor = integer_prescale(source_width_, source_height_, area_.width, area_.height);
    columns_ = sharp_scale_taps(source_width_, factor.width, area_.width);
    rows_ = sharp_scale_taps(source_height_, factor.height, area_.height);
    columns_exact_ = true;
    // True when each column needs a single source pixel, which lets widen() skip the test and the
    // blend.
    for (const ScaleTap& c : columns_) columns_exact_ = columns_exact_ && (c.weight1 == 0 || c.index0 == c.index1);
    upper_.assign(size_t(area_.width), 0);
    lower_.assign(size_t(area_.width), 0);
}

void LetterboxScaler::widen(const uint8_t* line, const uint32_t* colours, uint32_t* out) const {
    const size_t n = columns_.size();
    if (columns_exact_) {
        for (size_t x = 0; x < n; ++x) out[x] = colours[line[columns_[x].index0]];
        return;
    }
    for (size_t x = 0; x < n; ++x) {
        const ScaleTap& c = columns_[x];
        uint32_t a = colours[line[c.index0]];
        out[x] = c.weight1 == 0 ? a : blend(a, colours[line[c.index1]], uint32_t(c.weight1));
    }
}

void LetterboxScaler::draw(const uint8_t* indices, const uint32_t* colours, uint32_t* surface, size_t pitch_pixels) {
    // The bars are painted only in the first draw after a resize, so the surface has to keep its
    // contents between draws.
    if (bars_pending_) {
        // Black is zero in every 32-bit format with 8-bit channels.
        for (int y = 0; y < height_; ++y) {
            uint32_t* line = surface + size_t(y) * pitch_pixels;
            if (y < area_.y || y >= area_.y + area_.height) {
                std::memset(line, 0, size_t(width_) * 4);
            } else {
                std::memset(line, 0, size_t(area_.x) * 4);
                std::memset(line + area_.x + area_.width, 0, size_t(width_ - area_.x - area_.width) * 4);
            }
        }
        bars_pending_ = false;
    }
    const size_t row_bytes = columns_.size() * 4;
    int upper_line = -1;
    int lower_line = -1;
    for (size_t y = 0; y < rows_.size(); ++y) {
        const ScaleTap& row = rows_[y];
        uint32_t* out = surface + size_t(area_.y + int(y)) * pitch_pixels + size_t(area_.x);
        // An equal tap means an equal row, so the finished row above is copied from the surface.
        if (y > 0 && row == rows_[y - 1]) {
            std::memcpy(out, out - pitch_pixels, row_bytes);
        } else if (row.weight1 == 0 || row.index0 == row.index1) {
            widen(indices + size_t(row.index0) * size_t(source_width_), colours, out);
        } else {
            // Widened lines are kept, since the next blend usually shares one.
            if (upper_line != row.index0) {
                if (lower_line == row.index0) {
                    upper_.swap(lower_);
                    lower_line = -1;
                } else {
                    widen(indices + size_t(row.index0) * size_t(source_width_), colours, upper_.data());
                }
                upper_line = row.index0;
            }
            if (lower_line != row.index1) {
                widen(indices + size_t(row.index1) * size_t(source_width_), colours, lower_.data());
                lower_line = row.index1;
            }
            const uint32_t weight = uint32_t(row.weight1);
            for (size_t x = 0; x < columns_.size(); ++x) out[x] = blend(upper_[x], lower_[x], weight);
        }
    }
}

}  // namespace mirax
