#include "intro/effects/scene.h"

#include "intro/core/services.h"

namespace mirax {

uint8_t grid_colour(uint16_t x, uint16_t y) {
    return static_cast<uint8_t>(1 + 8 * ((y - 45) & 7) + (x & 7));
}

void build_scene(const Canvas& canvas, PaletteBuffer& palette) {
    blank_dac(*canvas.pc);
    upload_palette(*canvas.pc, palette, PALETTE_BYTES);
}

}  // namespace mirax
