#include "intro/effects/grid.h"

#include "intro/assets/sine_table.h"

namespace mirax {

namespace {

constexpr uint16_t VERTICAL_STEP = 2;    // sine period 512 frames
constexpr uint16_t HORIZONTAL_STEP = 3;  // cosine period 1024/3 frames

}  // namespace

// The copy, both rotations and the spread in one pass: work_tile byte
// (r, c) is the GridTile's byte (r + row_shift, c + column_shift) mod 8, the
// tile rotated up by row_shift rows and left by column_shift columns, and it
// goes straight on into the palette as well. Every byte is addressed on its
// own, so nothing depends on the host's byte order.
void update_grid_component(GridAnimator& grid, PaletteBuffer& palette, uint8_t component, uint8_t row_shift,
                           uint8_t column_shift) {
    const uint8_t* source = GRID_TILES[component];
    uint8_t* tile = grid.work_tile;
    // Tile byte k is this component of colour 1 + k.
    uint8_t* target = palette.bytes + GRID_FIRST_COLOUR * 3 + component;
    for (unsigned r = 0; r < GRID_TILE_SIDE; ++r) {
        const uint8_t* row = source + ((r + row_shift) & 7) * GRID_TILE_SIDE;
        for (unsigned c = 0; c < GRID_TILE_SIDE; ++c) {
            const uint8_t value = row[(c + column_shift) & 7];
            *tile++ = value;
            *target = value;
            target += 3;
        }
    }
}

void animate_grid(GridAnimator& grid, PaletteBuffer& palette) {
    grid.vertical_phase = static_cast<uint16_t>(grid.vertical_phase + VERTICAL_STEP);
    grid.horizontal_phase = static_cast<uint16_t>(grid.horizontal_phase + HORIZONTAL_STEP);
    int8_t v = SINE_TABLE[grid.vertical_phase & SINE_PHASE_MASK];
    int8_t h = SINE_TABLE[(grid.horizontal_phase & SINE_PHASE_MASK) + COSINE_OFFSET];
    // The low three bits of the stored byte: the non-negative remainder
    // mod 8, so -1 shifts by 7 and -127 by 1.
    uint8_t row_shift = static_cast<uint8_t>(v) & 7;
    uint8_t column_shift = static_cast<uint8_t>(h) & 7;
    update_grid_component(grid, palette, GRID_BLUE, row_shift, column_shift);
    update_grid_component(grid, palette, GRID_RED, row_shift, column_shift);
    update_grid_component(grid, palette, GRID_GREEN, row_shift, column_shift);
}

}  // namespace mirax
