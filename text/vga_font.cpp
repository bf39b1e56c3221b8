#include "text/vga_font.h"

namespace mirax {

// The glyphs come from the table that tools/vga_font generates from the
// console font.
const uint8_t* vga_font_glyph(uint8_t code) { return &VGA_FONT_8X16[code * VGA_GLYPH_ROWS]; }

}  // namespace mirax
