// The two-tone font: 59 glyphs for 20h..5Ah, eight little-endian column
// words each, then one zero word.
#pragma once

#include <stdint.h>

namespace mirax {

constexpr uint16_t FONT_BYTES = 946;
extern const uint8_t FONT[FONT_BYTES];

}  // namespace mirax
