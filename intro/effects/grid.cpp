#include "intro/effects/grid.h"

namespace mirax {

void animate_grid(GridAnimator& grid, PaletteBuffer& palette) {
    (void)palette;
    grid.vertical_phase = static_cast<uint16_t>(grid.vertical_phase + 2);
    grid.horizontal_phase = static_cast<uint16_t>(grid.horizontal_phase + 3);
}

}  // namespace mirax
