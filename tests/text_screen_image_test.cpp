// Rendering the text screen as a picture: glyph placement and colours.
#include <gtest/gtest.h>

#include <vector>

#include "text/text_screen.h"
#include "text/text_screen_image.h"
#include "text/vga_font.h"

namespace mirax {
namespace {

// Checks the text screen's colour table and its rendering to three RGB bytes a pixel. One test
// compares all sixteen colours with fixed values; the other fills three cells, renders the screen
// and samples the picture. Both pack red, green and blue into one number, red highest, so that
// pixels compare directly with 0xRRGGBB constants.
uint32_t pixel(const std::vector<uint8_t>& rgb, int x, int y) {
    const uint8_t* p = &rgb[(size_t(y) * TEXT_IMAGE_WIDTH + size_t(x)) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

TEST(TextScreenImage, TextColoursAreTheVgaDefaults) {
    const uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                   0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) {
        uint8_t rgb[3];
        text_colour_rgb(i, rgb);
        EXPECT_EQ(uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2], expected[i]) << "colour " << i;
    }
}

TEST(TextScreenImage, CellsLandInTheirPlaceWithForegroundAndBackground) {
    if (!vga_font_glyph(0)) GTEST_SKIP() << "built without the console font";
    std::vector<uint8_t> cells(TEXT_SCREEN_BYTES, 0);
    auto set = [&](int row, int column, uint8_t ch, uint8_t attr) {
        // A cell is two bytes, character then attribute, in row order: row 24, column 79 is cell
        // 1999, bytes 3998 and 3999.
        cells[size_t(row * 80 + column) * 2] = ch;
        cells[size_t(row * 80 + column) * 2 + 1] = attr;
    };
    set(0, 0, 0xDB, 0x1E);    // full block: all foreground (yellow)
    set(0, 1, 0x20, 0x4F);    // space: all background (red)
    set(24, 79, 0xDC, 0x9C);  // lower half block: blink bit shows as background blue
    std::vector<uint8_t> rgb;
    ASSERT_EQ(render_text_screen(cells.data(), rgb), "");
    ASSERT_EQ(rgb.size(), size_t(640 * 400 * 3));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(pixel(rgb, x, y), 0xFFFF55u) << x << "," << y;
            EXPECT_EQ(pixel(rgb, 8 + x, y), 0xAA0000u) << x << "," << y;
            // Cells are 8 by 16 pixels, so the last one starts at x 79 * 8 = 632, y 24 * 16 = 384.
            // Its attribute 0x9C gives foreground 12 and, without the blink bit, background 1
            // instead of 9.
            EXPECT_EQ(pixel(rgb, 632 + x, 384 + y), y < 8 ? 0x0000AAu : 0xFF5555u) << x << "," << y;
        }
    }
    EXPECT_EQ(pixel(rgb, 16, 0), 0x000000u);  // a NUL cell with attribute 0
}

}  // namespace
}  // namespace mirax
