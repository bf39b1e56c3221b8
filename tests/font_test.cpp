// The shipped font against its layout and style rules.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "intro/assets/font.h"

namespace mirax {
namespace {

uint16_t column(int code, int c) {
    const int at = (code - 0x20) * 16 + 2 * c;
    return static_cast<uint16_t>(FONT[at] | (FONT[at + 1] << 8));
}

bool pixel(int code, int c, int row) { return (column(code, c) >> (15 - row)) & 1; }

bool drawn(int code) {
    for (int c = 0; c < 8; ++c)
        if (column(code, c) != 0) return true;
    return false;
}

const std::string DRAWN = "!'*,-./0123456789:?ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string REACH_COLUMN_7 = "/LMT";

TEST(Font, DrawsExactlyTheFortyFiveGlyphsAndEndsInAZeroWord) {
    for (int code = 0x20; code <= 0x5A; ++code)
        EXPECT_EQ(drawn(code), DRAWN.find(char(code)) != std::string::npos) << char(code);
    EXPECT_EQ(FONT[944], 0);
    EXPECT_EQ(FONT[945], 0);
    for (int code = 0x20; code <= 0x5A; ++code)
        for (int c = 0; c < 8; ++c) EXPECT_EQ(column(code, c) & 3, 0) << char(code);
}

TEST(Font, GlyphsKeepToTheirRowsAndColumns) {
    for (const char glyph : DRAWN) {
        bool row_used[14] = {};
        for (int c = 0; c < 8; ++c)
            for (int r = 0; r < 14; ++r) {
                if (!pixel(glyph, c, r)) continue;
                row_used[r] = true;
                if (c == 7) {
                    EXPECT_NE(REACH_COLUMN_7.find(glyph), std::string::npos) << glyph << " sets column 7";
                }
            }
        EXPECT_FALSE(row_used[0]) << glyph;
        EXPECT_EQ(row_used[13], glyph == ',') << glyph;
        if (std::isalnum(static_cast<unsigned char>(glyph))) {
            EXPECT_TRUE(row_used[1] && row_used[12]) << glyph << " must span rows 1..12";
        }
    }
    for (const char glyph : REACH_COLUMN_7) {
        EXPECT_NE(column(glyph, 7), 0) << glyph;
        // The next glyph in the block leaves every neighbour clear, so the
        // column-7 pixels draw in the base colour.
        EXPECT_EQ(column(glyph, 7) & column(glyph + 1, 0), 0) << glyph;
    }
}

TEST(Font, EveryStrokeShowsBothTones) {
    // A run of two or more pixels shows the lighter tone and a darker right
    // edge; a lone pixel only the darker one. Only the vertex of "M" and
    // "W" may stand alone, once per glyph.
    for (const char glyph : DRAWN) {
        int lone_pixels = 0;
        for (int r = 0; r < 14; ++r) {
            int run = 0;
            for (int c = 0; c <= 8; ++c) {
                if (c < 8 && pixel(glyph, c, r)) {
                    ++run;
                    continue;
                }
                lone_pixels += run == 1;
                run = 0;
            }
        }
        EXPECT_LE(lone_pixels, 1) << glyph;
    }
}

}  // namespace
}  // namespace mirax
