#include "intro/effects/lens.h"

namespace mirax {

void lens_step(Lens& lens, const Canvas& canvas) {
    (void)lens;
    (void)canvas;
}

void draw_lens(const Canvas& canvas, int16_t x, int16_t top) {
    (void)canvas;
    (void)x;
    (void)top;
}

}  // namespace mirax
