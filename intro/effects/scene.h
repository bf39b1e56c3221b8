// The static scene: flash row, two logos, bevelled frame and grid background,
// drawn once into the screen and the ShadowFrame, and the palette map.
#pragma once

#include <stdint.h>

#include "intro/core/canvas.h"
#include "intro/core/palette_buffer.h"

namespace mirax {

// The grid pattern's colour index at a pixel of the grid area.
uint8_t grid_colour(uint16_t x, uint16_t y);

// Draws the whole scene and uploads the whole palette.
void build_scene(Pc& pc, const Canvas& canvas, PaletteBuffer& palette);

}  // namespace mirax
