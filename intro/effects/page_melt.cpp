#include "intro/effects/page_melt.h"

#include "intro/core/palette_buffer.h"
#include "intro/effects/scene.h"

namespace mirax {

namespace {

// The grey that a text pixel turns back into the grid from: one pass more
// and it is the background again.
constexpr uint8_t MELT_LAST_GREY = 70;
constexpr uint8_t MELT_TOP_VALUE = 127;  // values above are no text

}  // namespace

void start_melt(PageMelt& melt) {
    melt.melt_flag = 1;
    melt.melt_counter = 0;
}

void melt_step(PageMelt& melt, const Canvas& canvas) {
    ++melt.melt_counter;
    const int16_t counter = melt.melt_counter;
    if (counter < MELT_FIRST_SWEEP) return;
    if (counter >= MELT_END) {
        melt.melt_flag = 0;
        return;
    }
    const uint16_t top_row = static_cast<uint16_t>(counter - MELT_BAND_TOP_LAG);
    for (uint16_t y = top_row; y < top_row + MELT_BAND_ROWS; ++y) {
        for (uint16_t x = MELT_FIRST_COLUMN; x <= MELT_LAST_COLUMN; ++x) {
            const uint16_t offset = static_cast<uint16_t>(y * SCREEN_WIDTH + x);
            const uint8_t value = shadow_pixel(canvas, offset);
            if (value < TEXT_FIRST_COLOUR || value > MELT_TOP_VALUE) continue;
            plot(canvas, offset, value == MELT_LAST_GREY ? grid_colour(x, y) : static_cast<uint8_t>(value + 1));
        }
    }
}

}  // namespace mirax
