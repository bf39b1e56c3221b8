// PNG files through libpng: the indexed 320x200 frames and truecolour
// pictures.
#pragma once

#include <stdint.h>

#include <string>

namespace mirax {

// Writes an 8-bit indexed PNG whose PLTE holds 256 DAC colours (6-bit
// components scaled to 8 bits by dac_to_8bit). Returns an empty string or the error.
[[nodiscard]] std::string write_indexed_png(const std::string& path, const uint8_t* pixels, int width, int height,
                                            const uint8_t* dac_rgb6);
// Writes an 8-bit RGB PNG. Returns an empty string or the error.
[[nodiscard]] std::string write_rgb_png(const std::string& path, const uint8_t* rgb, int width, int height);

}  // namespace mirax
