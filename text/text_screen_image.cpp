/*
 * Expands character and attribute cells into packed RGB pixels, each glyph bit choosing between
 * the cell's two colours. The font is checked before the output is resized, so on error the
 * caller's vector keeps its contents. `cells` must hold 4000 bytes; its length is not checked.
 */
#include "text/text_screen_image.h"

#include "text/text_screen.h"
#include "text/vga_font.h"

namespace mirax {

void text_colour_rgb(int index, uint8_t rgb[3]) {
    // The VGA's default text palette: the low three bits are blue, green and
    // red at two thirds, bit 3 adds one third to each; colour 6 is brown.
    int intensity = (index & 8) ? 0x55 : 0x00;
    rgb[0] = uint8_t(((index & 4) ? 0xAA : 0) + intensity);
    rgb[1] = uint8_t(((index & 2) ? 0xAA : 0) + intensity);
    rgb[2] = uint8_t(((index & 1) ? 0xAA : 0) + intensity);
    // Only 6 has its green halved; 14 keeps FF, FF, 55, which is yellow.
    if (index == 6) rgb[1] = 0x55;
}

std::string render_text_screen(const uint8_t* cells, std::vector<uint8_t>& rgb) {
    if (!vga_font_glyph(0)) {
        return "built without an 8x16 console font (install console-setup-linux and rebuild)";
    }
    rgb.assign(size_t(TEXT_IMAGE_WIDTH) * TEXT_IMAGE_HEIGHT * 3, 0);
    for (int row = 0; row < TEXT_ROWS; ++row) {
        for (int column = 0; column < TEXT_COLUMNS; ++column) {
            const uint8_t* cell = &cells[(row * TEXT_COLUMNS + column) * 2];
            const uint8_t* glyph = vga_font_glyph(cell[0]);
            uint8_t fg[3];
            uint8_t bg[3];
            text_colour_rgb(cell[1] & 0x0F, fg);
            // Attribute 9Eh gives foreground 14 and, with bit 7 masked off, background 1.
            text_colour_rgb((cell[1] >> 4) & 0x07, bg);
            for (int y = 0; y < VGA_GLYPH_ROWS; ++y) {
                // Start of this glyph row in the image: row 1, column 2, y 3 gives (19 * 640 + 16)
                // * 3 = 36528.
                uint8_t* out =
                    &rgb[(size_t(row * VGA_GLYPH_ROWS + y) * TEXT_IMAGE_WIDTH + size_t(column * VGA_GLYPH_WIDTH)) * 3];
                for (int x = 0; x < VGA_GLYPH_WIDTH; ++x) {
                    const uint8_t* colour = (glyph[y] & (0x80 >> x)) ? fg : bg;
                    out[x * 3] = colour[0];
                    out[x * 3 + 1] = colour[1];
                    out[x * 3 + 2] = colour[2];
                }
            }
        }
    }
    return {};
}

}  // namespace mirax
