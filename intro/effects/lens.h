// The bouncing lens: a 50x51 window redrawn every frame from the ShadowFrame
// through a dome-shaped displacement table. It writes the screen alone, so
// the picture beneath it is never lost, and its all-zero border repaints
// whatever the window's previous position left behind.
#pragma once

#include <stdint.h>

#include "intro/assets/lens_table.h"
#include "intro/core/canvas.h"

namespace mirax {

constexpr int16_t LENS_X_LIMIT = 270;  // a new lens_x at or above it turns the lens left
constexpr int16_t LENS_Y_LIMIT = 600;  // a new lens_y at or above it turns the lens up

struct Lens {
    int16_t lens_x = 10;      // screen column of the window's left edge
    int16_t lens_x_step = 1;  // +1 or -1 per frame
    int16_t lens_y = 40;      // window's top row in quarter rows
    int16_t lens_y_step = 3;  // +3 or -3 per frame
};

// Moves the lens one frame's step, horizontally first, and draws it.
void lens_step(Pc& pc, Lens& lens, const Canvas& canvas);

// Draws the window with its left column at `x` (0..270) and its top row at
// screen row `top` (-1..150): every cell shows the ShadowFrame pixel its
// LensTable entry points at. Writes the screen only.
void draw_lens(Pc& pc, const Canvas& canvas, int16_t x, int16_t top);

}  // namespace mirax
