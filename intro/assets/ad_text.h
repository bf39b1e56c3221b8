// The board's advertisement: eight pages of lines, typed by the text writer.
// Control bytes: 00h end of text, 0Dh line break (the next byte is the
// line's signed start column), 7Eh skip one cell, 7Ch end of page.
#pragma once

#include <stdint.h>

namespace mirax {

constexpr uint8_t END_OF_TEXT = 0x00;
constexpr uint8_t LINE_BREAK = 0x0D;
constexpr uint8_t SKIP_CELL = 0x7E;
constexpr uint8_t END_OF_PAGE = 0x7C;

constexpr uint16_t AD_TEXT_BYTES = 1426;
extern const uint8_t AD_TEXT[AD_TEXT_BYTES];

// inline constexpr uint32_t AD_TEXT_PASS_FRAMES = ...; generated with the
// block by tools/ad_text_gen: the frames from one start of the text to the
// next.
#include "intro/assets/ad_text_pass.inc"

}  // namespace mirax
