// The glyph renderer: one 8x14 glyph of the font in two tones, into the
// screen and the ShadowFrame.
#pragma once

#include <stdint.h>

#include "intro/core/canvas.h"

namespace mirax {

struct GlyphRenderer {
    const uint8_t* font_pointer = nullptr;  // set once at start-up
};

void draw_glyph(const GlyphRenderer& renderer, const Canvas& canvas, uint8_t code,
                uint8_t colour, uint16_t offset);

}  // namespace mirax
