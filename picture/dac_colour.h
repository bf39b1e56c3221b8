// The VGA DAC's colours as 8-bit-per-component colour words. Header-only and
// free of libraries, so that every program that shows a frame (the PNG
// files, the video, the window, the web page, the tools) shows the same
// colours.
#pragma once

#include <stdint.h>

#include "intro/core/hardware.h"

namespace mirax {

// A 6-bit DAC component as 8 bits, rounded to the nearest: (v * 255 + 31) / 63.
constexpr uint8_t dac_to_8bit(uint8_t v) { return uint8_t((v * 255 + 31) / 63); }

// Where red, green and blue sit in a 32-bit colour word, and the bits every
// word carries besides them (an opaque alpha).
struct ColourLayout {
    int red_shift = 16;
    int green_shift = 8;
    int blue_shift = 0;
    uint32_t fixed_bits = 0;
};

// 0x00RRGGBB.
constexpr ColourLayout COLOUR_XRGB{16, 8, 0, 0};
// 0xFFRRGGBB: SDL's ARGB8888.
constexpr ColourLayout COLOUR_ARGB{16, 8, 0, 0xFF000000u};
// Little-endian words whose bytes are red, green, blue, alpha in memory
// order: a canvas's RGBA.
constexpr ColourLayout COLOUR_RGBA_BYTES{0, 8, 16, 0xFF000000u};

// One DAC colour (its three 6-bit components) as a word in `layout`.
constexpr uint32_t dac_colour(const uint8_t* rgb6, ColourLayout layout) {
    return layout.fixed_bits | uint32_t(dac_to_8bit(rgb6[0])) << layout.red_shift |
           uint32_t(dac_to_8bit(rgb6[1])) << layout.green_shift | uint32_t(dac_to_8bit(rgb6[2])) << layout.blue_shift;
}

// The DAC's 256 colours (DAC_BYTES components) as words in `layout`.
inline void dac_colours(const uint8_t* dac_rgb6, ColourLayout layout, uint32_t (&colours)[DAC_COLOURS]) {
    for (int i = 0; i < DAC_COLOURS; ++i) colours[i] = dac_colour(dac_rgb6 + i * 3, layout);
}

}  // namespace mirax
