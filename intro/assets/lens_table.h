// LensTable: the lens's dome-shaped displacement, 51 rows by 50 columns.
// Cell (r, c) holds the linear screen offset dy*320 + dx from the pixel it
// covers to the picture pixel it shows.
#pragma once

#include <stdint.h>

namespace mirax {

constexpr int16_t LENS_ROWS = 51;     // rows of the lens window and the table
constexpr int16_t LENS_COLUMNS = 50;  // columns of the lens window and the table

// The dome: a hemisphere over cell (24, 24).
constexpr int16_t DOME_RADIUS = 24;   // pixels
constexpr int16_t DOME_RIM = 562;     // largest a^2 + b^2 of a displaced cell
constexpr int16_t DOME_STRENGTH = 3;  // scale of the displacement

// Least and greatest entry of a row, so the drawer can tell the rows whose
// sources may leave the picture without testing every cell.
struct LensRowReach {
    int16_t least = 0;
    int16_t greatest = 0;
};

struct LensTable {
    int16_t entries[LENS_ROWS][LENS_COLUMNS] = {};
    LensRowReach row_reach[LENS_ROWS] = {};
};

extern const LensTable LENS_TABLE;

}  // namespace mirax
