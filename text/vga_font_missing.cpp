#include "text/vga_font.h"

namespace mirax {

// Built where the console font (Debian's console-setup-linux) was missing:
// there are no glyphs, and text screens report that they cannot be drawn.
const uint8_t* vga_font_glyph(uint8_t) { return nullptr; }

}  // namespace mirax
