// The swaying grid: colours 1..64 rewritten every frame from three 8x8 tiles
// shifted by a sine and a cosine.
#pragma once

#include <stdint.h>

#include "intro/core/palette_buffer.h"

namespace mirax {

struct GridAnimator {
    uint16_t vertical_phase = 0;
    uint16_t horizontal_phase = 0;
};

void animate_grid(GridAnimator& grid, PaletteBuffer& palette);

}  // namespace mirax
