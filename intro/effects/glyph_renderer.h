// The glyph renderer: one 8x14 glyph of the font in two tones, into the
// screen and the ShadowFrame.
#pragma once

#include <stdint.h>

#include "intro/core/canvas.h"

namespace mirax {

constexpr uint8_t FONT_FIRST_CODE = 0x20;
constexpr uint8_t FONT_LAST_CODE = 0x5A;
constexpr uint8_t GLYPH_COLUMNS = 8;
constexpr uint8_t GLYPH_ROWS = 14;
constexpr uint8_t GLYPH_BYTES = 16;  // eight little-endian column words

struct GlyphRenderer {
    const uint8_t* font_pointer = nullptr;  // set once at start-up
};

// Draws glyph `code` with its top left corner at screen offset `offset`.
// A set pixel whose right-hand neighbour (the next column word in the font
// block) is also set takes colour + 1; the rightmost pixel of every run
// keeps `colour`. Lower-case letters draw as capitals; codes outside the
// font draw nothing. Clear bits leave the picture alone.
void draw_glyph(Pc& pc, const GlyphRenderer& renderer, const Canvas& canvas, uint8_t code, uint8_t colour,
                uint16_t offset);

}  // namespace mirax
