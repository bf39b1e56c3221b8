// The two pictures every drawing module works on: the mode-13h screen and
// the ShadowFrame, the picture without the lens. Offsets are y*320+x in
// 16-bit arithmetic.
#pragma once

#include <stdint.h>

#include "intro/core/hardware.h"
#include "intro/core/platform.h"

namespace mirax {

constexpr uint16_t SCREEN_WIDTH = MODE13H_WIDTH;
constexpr uint16_t SCREEN_HEIGHT = MODE13H_HEIGHT;
constexpr uint16_t SCREEN_BYTES = MODE13H_BYTES;  // also the size of the ShadowFrame

// Where the pictures lie; the machine they lie in is passed beside it.
struct Canvas {
    uint16_t shadow_segment = 0;  // the ShadowFrame block from DOS
};

// Writes one pixel to the screen and the ShadowFrame alike. Offsets at or
// beyond 64000 lie outside the ShadowFrame and are dropped from both, so no
// content can write past the block.
inline void plot(Pc& pc, const Canvas& canvas, uint16_t offset, uint8_t colour) {
    if (offset >= SCREEN_BYTES) return;
    mem_write(pc, VIDEO_SEGMENT, offset, colour);
    mem_write(pc, canvas.shadow_segment, offset, colour);
}

// Writes the screen alone (the lens does this, nothing else).
inline void screen_pixel(Pc& pc, uint16_t offset, uint8_t colour) { mem_write(pc, VIDEO_SEGMENT, offset, colour); }

}  // namespace mirax
