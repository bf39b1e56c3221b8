#include "intro/core/palette_buffer.h"

namespace mirax {

PaletteBuffer initial_palette_buffer() {
    PaletteBuffer palette{};
    // Text ramp 66..71: equal red, green and blue.
    static const uint8_t TEXT_RAMP[6] = {23, 31, 39, 47, 55, 63};
    for (uint8_t i = 0; i < 6; ++i) {
        for (uint8_t k = 0; k < 3; ++k) palette.bytes[(TEXT_FIRST_COLOUR + i) * 3 + k] = TEXT_RAMP[i];
    }
    // Frame edges: 72 dark, 73 light.
    static const uint8_t EDGES[6] = {15, 15, 31, 23, 23, 47};
    for (uint8_t i = 0; i < 6; ++i) palette.bytes[BORDER_DARK_COLOUR * 3 + i] = EDGES[i];
    return palette;
}

}  // namespace mirax
