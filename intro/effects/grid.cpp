#include "intro/effects/grid.h"

#include "intro/assets/sine_table.h"

namespace mirax {

namespace {

constexpr uint16_t VERTICAL_STEP = 2;    // sine period 512 frames
constexpr uint16_t HORIZONTAL_STEP = 3;  // cosine period 1024/3 frames
constexpr uint8_t SCRATCH_ROW = GRID_TILE_SIDE;

// Greatest common divisor of a count 1..7 and 8: the number of cycles a
// rotation by that count splits the eight places into.
uint8_t cycles_of(uint8_t count) {
    uint8_t cycles = 1;
    while ((count & cycles) == 0 && cycles < GRID_TILE_SIDE) cycles = static_cast<uint8_t>(cycles << 1);
    return cycles;
}

void copy_row(uint8_t* tile, uint8_t to, uint8_t from) {
    for (uint8_t c = 0; c < GRID_TILE_SIDE; ++c) tile[to * GRID_TILE_SIDE + c] = tile[from * GRID_TILE_SIDE + c];
}

}  // namespace

// Both rotations move every place once along each cycle of the rotation
// (one save per cycle), which gives the same tile as `count` single steps.
void rotate_rows_up(GridAnimator& grid, uint8_t count) {
    count &= 7;
    if (count == 0) return;
    uint8_t* tile = grid.work_tile;
    uint8_t cycles = cycles_of(count);
    for (uint8_t start = 0; start < cycles; ++start) {
        copy_row(tile, SCRATCH_ROW, start);
        uint8_t row = start;
        for (;;) {
            uint8_t next = static_cast<uint8_t>((row + count) & 7);
            if (next == start) break;
            copy_row(tile, row, next);
            row = next;
        }
        copy_row(tile, row, SCRATCH_ROW);
    }
}

void rotate_columns_left(GridAnimator& grid, uint8_t count) {
    count &= 7;
    if (count == 0) return;
    uint8_t cycles = cycles_of(count);
    for (uint8_t r = 0; r < GRID_TILE_SIDE; ++r) {
        uint8_t* line = grid.work_tile + r * GRID_TILE_SIDE;
        for (uint8_t start = 0; start < cycles; ++start) {
            uint8_t saved = line[start];
            uint8_t column = start;
            for (;;) {
                uint8_t next = static_cast<uint8_t>((column + count) & 7);
                if (next == start) break;
                line[column] = line[next];
                column = next;
            }
            line[column] = saved;
        }
    }
}

void update_grid_component(GridAnimator& grid, PaletteBuffer& palette, uint8_t component,
                           uint8_t row_shift, uint8_t column_shift) {
    const uint8_t* source = GRID_TILES[component];
    for (uint8_t k = 0; k < GRID_TILE_BYTES; ++k) grid.work_tile[k] = source[k];
    if (row_shift != 0) rotate_rows_up(grid, row_shift);
    if (column_shift != 0) rotate_columns_left(grid, column_shift);
    // Tile byte k is this component of colour 1 + k.
    uint8_t* target = palette.bytes + GRID_FIRST_COLOUR * 3 + component;
    for (uint8_t k = 0; k < GRID_TILE_BYTES; ++k) target[k * 3] = grid.work_tile[k];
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
