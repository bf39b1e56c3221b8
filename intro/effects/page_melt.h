// The page melt: holds a finished page, then sweeps a six-row band down the
// text area that steps every text pixel up the grey ramp and back into the
// grid.
#pragma once

#include <stdint.h>

#include "intro/core/canvas.h"

namespace mirax {

constexpr int16_t MELT_FIRST_SWEEP = 64;  // counter values 1..63 hold the page
constexpr int16_t MELT_END = 158;
constexpr uint8_t MELT_BAND_ROWS = 6;
constexpr int16_t MELT_BAND_TOP_LAG = 16;  // band top row = counter - 16
constexpr uint16_t MELT_FIRST_COLUMN = 2;
constexpr uint16_t MELT_LAST_COLUMN = 317;

struct PageMelt {
    uint8_t melt_flag = 0;
    int16_t melt_counter = 0;
};

void start_melt(PageMelt& melt);
void melt_step(Pc& pc, PageMelt& melt, const Canvas& canvas);

}  // namespace mirax
