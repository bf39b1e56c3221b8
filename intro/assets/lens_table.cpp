// The LensTable, worked out by the compiler from the dome rule in integer
// arithmetic, so the program carries it as constant data and nothing is
// computed at run time.
//
// The dome is a hemisphere of radius 24 centred on cell (24, 24). For a cell
// with a = r - 24, b = c - 24 and a^2 + b^2 <= 562, the height is
// z = sqrt(576 - a^2 - b^2) rounded to the nearest integer (never a half),
// and the cell shows the pixel 3a/z rows and 3b/z columns further out, each
// rounded to the nearest integer with exact halves going up. Every other
// cell, the outer border included, is 0.
#include "intro/assets/lens_table.h"

#include "intro/core/hardware.h"

namespace mirax {

namespace {

constexpr int CENTRE = 24;            // row and column of the dome's centre cell
constexpr int PITCH = MODE13H_WIDTH;  // bytes per screen row

// floor(n / d) for d > 0; C++ division truncates towards zero.
constexpr int floor_div(int n, int d) {
    int q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

// sqrt(n) rounded to the nearest integer, n >= 0. With k = floor(sqrt(n)),
// the root is at least k + 1/2 exactly when n > k^2 + k (n is an integer).
constexpr int round_sqrt(int n) {
    int k = 0;
    while ((k + 1) * (k + 1) <= n) ++k;
    return (n - k * k > k) ? k + 1 : k;
}

// floor(DOME_STRENGTH * v / z + 1/2), computed exactly.
constexpr int displacement(int v, int z) { return floor_div(2 * DOME_STRENGTH * v + z, 2 * z); }

constexpr LensTable make_table() {
    LensTable t;
    for (int r = 0; r < LENS_ROWS; ++r) {
        for (int c = 0; c < LENS_COLUMNS; ++c) {
            int a = r - CENTRE;
            int b = c - CENTRE;
            int s = a * a + b * b;
            if (s > DOME_RIM) continue;
            int z = round_sqrt(DOME_RADIUS * DOME_RADIUS - s);
            t.entries[r][c] = int16_t(displacement(a, z) * PITCH + displacement(b, z));
        }
    }
    // Two cells of the upper left quarter reach one column further left than
    // the rule gives (dx -6, not -5); their mirror cells follow the rule.
    t.entries[13][6] = -3 * PITCH - 6;
    t.entries[14][5] = -3 * PITCH - 6;
    for (int r = 0; r < LENS_ROWS; ++r) {
        LensRowReach& reach = t.row_reach[r];
        reach.least = t.entries[r][0];
        reach.greatest = t.entries[r][0];
        for (int c = 1; c < LENS_COLUMNS; ++c) {
            if (t.entries[r][c] < reach.least) reach.least = t.entries[r][c];
            if (t.entries[r][c] > reach.greatest) reach.greatest = t.entries[r][c];
        }
    }
    return t;
}

}  // namespace

extern constexpr LensTable LENS_TABLE = make_table();

}  // namespace mirax
