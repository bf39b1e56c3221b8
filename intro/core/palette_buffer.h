// The program's own copy of the 256-colour palette: red, green, blue
// (0..63) of colour 0, then of colour 1, and so on.
#pragma once

#include <stdint.h>

namespace mirax {

constexpr uint16_t PALETTE_BYTES = 768;

// Colour map: what every colour index means for the whole run.
constexpr uint8_t GRID_FIRST_COLOUR = 1;   // 1..64, rewritten every frame
constexpr uint8_t TEXT_FIRST_COLOUR = 66;  // 66..71, grey ramp
constexpr uint8_t BORDER_DARK_COLOUR = 72;
constexpr uint8_t BORDER_LIGHT_COLOUR = 73;
constexpr uint8_t FLASH_FIRST_COLOUR = 74;  // 74..81, one per music channel
constexpr uint8_t LOGO_FIRST_COLOUR = 82;   // 82..178

struct PaletteBuffer {
    uint8_t bytes[PALETTE_BYTES];
};

}  // namespace mirax
