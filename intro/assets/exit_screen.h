// The credits left on the 80x25 text screen at exit: character and
// attribute byte per cell, row by row.
#pragma once

#include <stdint.h>

namespace mirax {

constexpr uint16_t EXIT_SCREEN_BYTES = 4000;
extern const uint8_t EXIT_SCREEN[EXIT_SCREEN_BYTES];

}  // namespace mirax
