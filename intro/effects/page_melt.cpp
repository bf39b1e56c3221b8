#include "intro/effects/page_melt.h"

#include "intro/core/palette_buffer.h"
#include "intro/effects/scene.h"

namespace mirax {

namespace {

// The grey that a text pixel turns back into the grid from: one pass more
// and it is the background again.
constexpr uint8_t MELT_LAST_GREY = 70;
constexpr uint8_t MELT_TOP_VALUE = 127;  // values above are no text
static_assert(SCREEN_WIDTH % 8 == 0, "the grid's column phase is the offset mod 8");

}  // namespace

void start_melt(PageMelt& melt) {
    melt.melt_flag = 1;
    melt.melt_counter = 0;
}

void melt_step(Pc& pc, PageMelt& melt, const Canvas& canvas) {
    ++melt.melt_counter;
    const int16_t counter = melt.melt_counter;
    if (counter < MELT_FIRST_SWEEP) return;
    if (counter >= MELT_END) {
        melt.melt_flag = 0;
        return;
    }
    const uint16_t top_row = static_cast<uint16_t>(counter - MELT_BAND_TOP_LAG);
    for (uint16_t y = top_row; y < top_row + MELT_BAND_ROWS; ++y) {
        // Text pixels of the row step up the ramp on the screen and in the
        // ShadowFrame; the last grey becomes the grid colour beneath it,
        // which on this row is the grid's first colour plus x mod 8 (the
        // rows are a multiple of 8 wide, so that is the offset mod 8).
        ByteStep step;
        step.first = TEXT_FIRST_COLOUR;
        step.last = MELT_TOP_VALUE;
        step.wrap = MELT_LAST_GREY;
        step.wrap_base = grid_colour(0, y);
        const uint16_t offset = static_cast<uint16_t>(y * SCREEN_WIDTH + MELT_FIRST_COLUMN);
        mem_step_row(pc, canvas.shadow_segment, VIDEO_SEGMENT, offset, MELT_LAST_COLUMN - MELT_FIRST_COLUMN + 1, step);
    }
}

}  // namespace mirax
