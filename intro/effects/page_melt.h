// The page melt: holds a finished page, then sweeps a six-row band down the
// text area that steps every text pixel up the grey ramp and back into the
// grid.
#pragma once

#include <stdint.h>

#include "intro/core/canvas.h"

namespace mirax {

struct PageMelt {
    uint8_t melt_flag = 0;
    int16_t melt_counter = 0;
};

void start_melt(PageMelt& melt);
void melt_step(PageMelt& melt, const Canvas& canvas);

}  // namespace mirax
