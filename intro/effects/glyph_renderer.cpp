#include "intro/effects/glyph_renderer.h"

namespace mirax {

void draw_glyph(const GlyphRenderer& renderer, const Canvas& canvas, uint8_t code,
                uint8_t colour, uint16_t offset) {
    (void)renderer;
    (void)canvas;
    (void)code;
    (void)colour;
    (void)offset;
}

}  // namespace mirax
