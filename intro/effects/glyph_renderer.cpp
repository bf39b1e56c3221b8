/*
 * Walks a glyph's font columns left to right and each column top down, comparing it with the next
 * column to pick the tone.
 */
#include "intro/effects/glyph_renderer.h"

namespace mirax {

namespace {

uint16_t column_word(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

}  // namespace

void draw_glyph(Pc& pc, const GlyphRenderer& renderer, const Canvas& canvas, uint8_t code, uint8_t colour,
                uint16_t offset) {
    // Comes before the range check because 61h..7Ah lie above 5Ah; 61h becomes 41h, glyph 33, at
    // byte 528.
    if (code >= 0x61 && code <= 0x7A) code = static_cast<uint8_t>(code - 0x20);
    if (code < FONT_FIRST_CODE || code > FONT_LAST_CODE) return;
    const uint8_t* glyph = renderer.font_pointer + (code - FONT_FIRST_CODE) * GLYPH_BYTES;
    const uint8_t lighter = static_cast<uint8_t>(colour + 1);
    for (uint8_t column = 0; column < GLYPH_COLUMNS; ++column) {
        // Column 7 reads column 0 of the next glyph, and the last glyph
        // the zero word that closes the block.
        const uint16_t set_word = column_word(glyph + 2 * column);
        const uint16_t neighbour_word = column_word(glyph + 2 * column + 2);
        uint16_t pixel_offset = static_cast<uint16_t>(offset + column);
        for (uint8_t row = 0; row < GLYPH_ROWS; ++row) {
            // Bit 15 is the top row; row 13 tests bit 2, so bits 1 and 0 are never drawn.
            const uint16_t bit = static_cast<uint16_t>(0x8000u >> row);
            if (set_word & bit) plot(pc, canvas, pixel_offset, (neighbour_word & bit) ? lighter : colour);
            // No clipping at the right edge: pixels past column 319 land at the left, one row
            // lower.
            pixel_offset = static_cast<uint16_t>(pixel_offset + SCREEN_WIDTH);
        }
    }
}

}  // namespace mirax
