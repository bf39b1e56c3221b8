// The bouncing lens: a 50x51 window redrawn every frame from the ShadowFrame
// through a dome-shaped displacement table.
#pragma once

#include <stdint.h>

#include "intro/core/canvas.h"

namespace mirax {

struct Lens {
    int16_t lens_x = 10;
    int16_t lens_x_step = 1;
    int16_t lens_y = 40;  // quarter rows
    int16_t lens_y_step = 3;
};

void lens_step(Lens& lens, const Canvas& canvas);
void draw_lens(const Canvas& canvas, int16_t x, int16_t top);

}  // namespace mirax
