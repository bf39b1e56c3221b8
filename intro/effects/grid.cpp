#include "intro/effects/grid.h"

#include "intro/assets/sine_table.h"

namespace mirax {

namespace {

constexpr uint16_t VERTICAL_STEP = 2;    // sine period 512 frames
constexpr uint16_t HORIZONTAL_STEP = 3;  // cosine period 1024/3 frames

// A tile row as one 64-bit word, column c in bits 8c..8c+7 whatever the
// host's byte order. Written out byte by byte so that the compiler makes
// each a single 8-byte load or store on a little-endian machine.
uint64_t load_row(const uint8_t* row) {
    return uint64_t(row[0]) | uint64_t(row[1]) << 8 | uint64_t(row[2]) << 16 | uint64_t(row[3]) << 24 |
           uint64_t(row[4]) << 32 | uint64_t(row[5]) << 40 | uint64_t(row[6]) << 48 | uint64_t(row[7]) << 56;
}

void store_row(uint8_t* row, uint64_t word) {
    row[0] = static_cast<uint8_t>(word);
    row[1] = static_cast<uint8_t>(word >> 8);
    row[2] = static_cast<uint8_t>(word >> 16);
    row[3] = static_cast<uint8_t>(word >> 24);
    row[4] = static_cast<uint8_t>(word >> 32);
    row[5] = static_cast<uint8_t>(word >> 40);
    row[6] = static_cast<uint8_t>(word >> 48);
    row[7] = static_cast<uint8_t>(word >> 56);
}

}  // namespace

// Both rotations move by `count` places in one pass, which gives the same
// tile as `count` single steps and costs the same for every count.
void rotate_rows_up(GridAnimator& grid, uint8_t count) {
    uint64_t rows[GRID_TILE_SIDE];
    for (unsigned r = 0; r < GRID_TILE_SIDE; ++r) rows[r] = load_row(grid.work_tile + r * GRID_TILE_SIDE);
    for (unsigned r = 0; r < GRID_TILE_SIDE; ++r) {
        store_row(grid.work_tile + r * GRID_TILE_SIDE, rows[(r + count) & 7]);
    }
}

void rotate_columns_left(GridAnimator& grid, uint8_t count) {
    unsigned bits = 8u * (count & 7);
    if (bits == 0) return;
    for (unsigned r = 0; r < GRID_TILE_SIDE; ++r) {
        uint8_t* row = grid.work_tile + r * GRID_TILE_SIDE;
        uint64_t word = load_row(row);
        // New column c is old column c + count: a rotation towards bit 0.
        store_row(row, (word >> bits) | (word << (64 - bits)));
    }
}

// The copy, both rotations and the spread in one pass: work_tile byte
// (r, c) is the GridTile's byte (r + row_shift, c + column_shift) mod 8,
// exactly what the copy followed by rotate_rows_up and rotate_columns_left
// leaves there, and it goes straight on into the palette as well.
void update_grid_component(GridAnimator& grid, PaletteBuffer& palette, uint8_t component,
                           uint8_t row_shift, uint8_t column_shift) {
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
