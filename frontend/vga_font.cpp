/*
 * Looks up a character's glyph rows, or null when built without the font.
 */
#include "frontend/vga_font.h"

namespace mirax {

const uint8_t* vga_font_glyph(uint8_t code) {
#ifdef MIRAX_HAVE_VGA_FONT
    return &VGA_FONT_8X16[code * VGA_GLYPH_ROWS];
#else
    (void)code;
    return nullptr;
#endif
}

}  // namespace mirax
