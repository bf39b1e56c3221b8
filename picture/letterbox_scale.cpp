#include "picture/letterbox_scale.h"

#include <cstring>

namespace mirax {

namespace {

// a + (b - a) * weight / 256 on each of the four 8-bit channels at once:
// the even and the odd bytes in two multiplies, each lane 16 bits wide.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t weight1) {
    const uint32_t weight0 = 256 - weight1;
    uint32_t even = ((a & 0x00FF00FFu) * weight0 + (b & 0x00FF00FFu) * weight1 + 0x00800080u) >> 8;
    uint32_t odd = ((a >> 8) & 0x00FF00FFu) * weight0 + ((b >> 8) & 0x00FF00FFu) * weight1 + 0x00800080u;
    return (even & 0x00FF00FFu) | (odd & 0xFF00FF00u);
}

}  // namespace

PixelRect aspect_area(int width, int height) {
    PixelRect area{0, 0, width, height};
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
    if (area_.width <= 0 || area_.height <= 0) return;
    ScaleSize factor = integer_prescale(source_width_, source_height_, area_.width, area_.height);
    columns_ = sharp_scale_taps(source_width_, factor.width, area_.width);
    rows_ = sharp_scale_taps(source_height_, factor.height, area_.height);
    // A line or column that takes one source pixel is written the same
    // whatever its weight: made equal, repeated lines are found and copied.
    for (std::vector<ScaleTap>* taps : {&columns_, &rows_}) {
        for (ScaleTap& t : *taps) {
            if (t.weight1 == 0 || t.index0 == t.index1) t = {t.index0, t.index0, 0};
        }
    }
    columns_exact_ = true;
    column_source_.clear();
    for (const ScaleTap& c : columns_) {
        columns_exact_ = columns_exact_ && c.weight1 == 0;
        column_source_.push_back(uint16_t(c.index0));
    }
    // Every source pixel exactly `factor` columns wide: widened by repeating.
    column_repeat_ = columns_exact_ && area_.width == source_width_ * factor.width ? factor.width : 0;
    size_t line = columns_exact_ ? size_t(source_width_) : size_t(area_.width);
    upper_.assign(line, 0);
    lower_.assign(line, 0);
    blended_.assign(size_t(source_width_), 0);
}

void LetterboxScaler::widen(const uint8_t* line, const uint32_t* colours, uint32_t* out) const {
    const size_t n = columns_.size();
    for (size_t x = 0; x < n; ++x) {
        const ScaleTap& c = columns_[x];
        uint32_t a = colours[line[c.index0]];
        out[x] = c.weight1 == 0 ? a : blend(a, colours[line[c.index1]], uint32_t(c.weight1));
    }
}

LetterboxScaler::Lines LetterboxScaler::draw(const uint8_t* indices, const uint32_t* colours, uint32_t* surface,
                                             size_t pitch_pixels, const uint8_t* changed_lines) {
    Lines written;
    if (bars_pending_) {
        // After a resize everything is drawn.
        changed_lines = nullptr;
        written = {0, height_};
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
    // Members in locals: the compiler cannot know that the surface's pixels
    // do not overlap them.
    const size_t width = columns_.size();
    const size_t source_width = size_t(source_width_);
    const size_t repeat = size_t(column_repeat_);
    const uint16_t* column_source = column_source_.data();
    // The two lines a blend needs: colour lines of source width where every
    // column is a copy (the blend is then done before widening, on a third
    // of the pixels at a 3x width), widened lines otherwise.
    auto prepare = [&](std::vector<uint32_t>& buffer, int& held, int line) {
        if (held == line) return;
        const uint8_t* source = indices + size_t(line) * source_width;
        if (columns_exact_) {
            for (size_t x = 0; x < source_width; ++x) buffer[x] = colours[source[x]];
        } else {
            widen(source, colours, buffer.data());
        }
        held = line;
    };
    int upper_line = -1;
    int lower_line = -1;
    int first_drawn = -1;
    int last_drawn = -1;
    for (size_t y = 0; y < rows_.size(); ++y) {
        const ScaleTap& row = rows_[y];
        if (changed_lines && !changed_lines[row.index0] && !changed_lines[row.index1]) continue;
        if (first_drawn < 0) first_drawn = int(y);
        last_drawn = int(y);
        uint32_t* out = surface + size_t(area_.y + int(y)) * pitch_pixels + size_t(area_.x);
        // The line above was drawn too when it takes the same source lines.
        if (y > 0 && row == rows_[y - 1]) {
            std::memcpy(out, out - pitch_pixels, width * 4);
            continue;
        }
        const bool single = row.weight1 == 0 || row.index0 == row.index1;
        if (single && !columns_exact_) {
            widen(indices + size_t(row.index0) * source_width, colours, out);
            continue;
        }
        prepare(upper_, upper_line, row.index0);
        const uint32_t* line = upper_.data();
        if (!single) {
            prepare(lower_, lower_line, row.index1);
            const size_t n = columns_exact_ ? source_width : width;
            uint32_t* target = columns_exact_ ? blended_.data() : out;
            const uint32_t weight = uint32_t(row.weight1);
            for (size_t x = 0; x < n; ++x) target[x] = blend(upper_[x], lower_[x], weight);
            if (!columns_exact_) continue;
            line = blended_.data();
        }
        if (repeat == 3) {  // the default 960-pixel-wide window
            for (size_t x = 0; x < source_width; ++x, out += 3) out[0] = out[1] = out[2] = line[x];
        } else if (repeat > 0) {
            for (size_t x = 0; x < source_width; ++x) {
                const uint32_t c = line[x];
                for (size_t k = 0; k < repeat; ++k) *out++ = c;
            }
        } else {
            for (size_t x = 0; x < width; ++x) out[x] = line[column_source[x]];
        }
    }
    if (first_drawn >= 0 && written.end == 0) written = {area_.y + first_drawn, area_.y + last_drawn + 1};
    return written;
}

}  // namespace mirax
