// The window's picture where nothing but the processor draws it: the
// 320x200 colour indices go through a 256-entry colour table straight into
// a 32-bit window surface, sharply scaled into the centred 4:3 area (nearest
// neighbour to the integer multiple and the final linear step in one pass,
// as SharpScaler does it for files), with black bars around it. No
// full-size intermediate picture is made: each output line is either a copy
// of the line above, one source line widened, or the blend of two source
// lines widened.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "picture/sharp_scale.h"

namespace mirax {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The largest 4:3 rectangle centred in width x height.
PixelRect aspect_area(int width, int height);

class LetterboxScaler {
public:
    LetterboxScaler(int source_width, int source_height);

    // The surface the next draw() writes: width x height pixels. Bars are
    // drawn again on the next draw().
    void resize(int width, int height);
    PixelRect area() const { return area_; }

    // `indices` holds source_width x source_height colour indices, `colours`
    // 256 pixel values in the surface's format (8 bits per channel in any
    // byte order); `pitch_pixels` is the surface's line length.
    // `changed_lines` (one flag per source line, or nullptr for all) names
    // the source lines that differ from the last draw into the same surface:
    // the output lines made only of the others are left as they are.
    // Returns the surface lines [first, end) that were written.
    struct Lines {
        int first = 0;
        int end = 0;
    };
    Lines draw(const uint8_t* indices, const uint32_t* colours, uint32_t* surface, size_t pitch_pixels,
               const uint8_t* changed_lines = nullptr);

private:
    void widen(const uint8_t* line, const uint32_t* colours, uint32_t* out) const;

    int source_width_;
    int source_height_;
    int width_ = 0;
    int height_ = 0;
    PixelRect area_;
    bool bars_pending_ = true;
    bool columns_exact_ = true;            // every column a copy of one source pixel
    int column_repeat_ = 0;                // columns per source pixel where all are equal, or 0
    std::vector<uint16_t> column_source_;  // the source pixel of each column
    std::vector<ScaleTap> columns_;
    std::vector<ScaleTap> rows_;
    std::vector<uint32_t> upper_;  // the two lines of a blend
    std::vector<uint32_t> lower_;
    std::vector<uint32_t> blended_;
};

}  // namespace mirax
