// The text writer: types the advertisement one glyph every fifth frame with a
// five-glyph fading trail, and starts a melt at the end of each page.
#pragma once

#include <stdint.h>

#include "intro/core/canvas.h"
#include "intro/effects/glyph_renderer.h"
#include "intro/effects/page_melt.h"

namespace mirax {

struct GlyphSlot {
    uint8_t code = 0x20;
    uint8_t colour = 112;
    uint16_t offset = 0;
};

struct TextWriter {
    int16_t pen_x = -1;
    uint16_t pen_y = 50;
    uint8_t slot_number = 0;
    uint16_t text_index = 0;
    GlyphSlot slots[5];
};

void text_step(TextWriter& writer, const GlyphRenderer& renderer, const Canvas& canvas,
               PageMelt& melt);

}  // namespace mirax
