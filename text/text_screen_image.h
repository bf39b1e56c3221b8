// The 80x25 colour text screen drawn as a VGA shows it: 8x16 glyphs in the
// 16 text-mode colours, 640x400 pixels.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace mirax {

constexpr int TEXT_IMAGE_WIDTH = 640;
constexpr int TEXT_IMAGE_HEIGHT = 400;

// The text-mode colour `index` (0..15) as 8-bit red, green, blue.
void text_colour_rgb(int index, uint8_t rgb[3]);

// Fills `rgb` with 640x400 RGB pixels. The attribute's high nibble is the
// background (bit 7, blink, is shown as the plain background colour).
// Returns an empty string, or the error when no font was built in.
[[nodiscard]] std::string render_text_screen(const uint8_t* cells, std::vector<uint8_t>& rgb);

}  // namespace mirax
