// The swaying grid: colours 1..64 rewritten every frame from three 8x8 tiles
// shifted by a sine and a cosine.
#pragma once

#include <stdint.h>

#include "intro/assets/grid_tiles.h"
#include "intro/core/palette_buffer.h"

namespace mirax {

constexpr uint8_t GRID_RED = 0;
constexpr uint8_t GRID_GREEN = 1;
constexpr uint8_t GRID_BLUE = 2;

struct GridAnimator {
    // Only the low 10 bits are used; 65536 is a multiple of 1024, so the
    // 16-bit wrap makes no jump.
    uint16_t vertical_phase = 0;
    uint16_t horizontal_phase = 0;
    // The copy of one GridTile that is rotated and spread into the palette.
    uint8_t work_tile[GRID_TILE_BYTES] = {};
};

// Advances both phases, then rewrites colours 1..64 for blue, red, green.
void animate_grid(GridAnimator& grid, PaletteBuffer& palette);

// Rewrites `component` (0 red, 1 green, 2 blue) of colours 1..64 with its
// GridTile rotated up by `row_shift` and left by `column_shift` (0..7).
void update_grid_component(GridAnimator& grid, PaletteBuffer& palette, uint8_t component, uint8_t row_shift,
                           uint8_t column_shift);

}  // namespace mirax
