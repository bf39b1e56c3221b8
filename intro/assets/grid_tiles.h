// GridTile: one colour component of the grid's 8x8 cell, row by row. A line
// value on row 0 and column 0, a halo on the rest of rows 1 and 7 and
// columns 1 and 7, black inside.
#pragma once

#include <stdint.h>

namespace mirax {

constexpr uint8_t GRID_TILE_SIDE = 8;
constexpr uint8_t GRID_TILE_BYTES = 64;

// Indexed by component: 0 red, 1 green, 2 blue.
extern const uint8_t GRID_TILES[3][GRID_TILE_BYTES];

}  // namespace mirax
