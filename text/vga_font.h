// The 8x16 code page 437 font that text screens are rendered with, built
// from a Linux console font when the build found one.
#pragma once

#include <stdint.h>

namespace mirax {

constexpr int VGA_GLYPH_WIDTH = 8;
constexpr int VGA_GLYPH_ROWS = 16;

// Glyph rows of character `code`, top row first, bit 7 the leftmost pixel;
// nullptr when the program was built without the font.
const uint8_t* vga_font_glyph(uint8_t code);

// The generated glyph table, present only in builds that found the font.
extern const uint8_t VGA_FONT_8X16[256 * VGA_GLYPH_ROWS];

}  // namespace mirax
