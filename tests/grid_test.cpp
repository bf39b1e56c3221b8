// The swaying grid: sine table, tiles, rotations and the palette it writes.
#include <gtest/gtest.h>

#include <cstring>

#include "intro/assets/grid_tiles.h"
#include "intro/assets/sine_table.h"
#include "intro/effects/grid.h"

namespace mirax {
namespace {

// This component of grid colour 1 + k.
uint8_t grid_component(const PaletteBuffer& palette, int k, int component) {
    return palette.bytes[3 * (1 + k) + component];
}

TEST(SineTable, TellingEntries) {
    struct Case {
        int index;
        int value;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{128, 89}, Case{256, 127}, Case{259, 126},
                          Case{511, 0}, Case{512, -1}, Case{513, -1}, Case{768, -127}, Case{1023, -1}}) {
        EXPECT_EQ(SINE_TABLE[c.index], c.value) << c.index;
    }
    EXPECT_EQ(std::memcmp(SINE_TABLE + 1024, SINE_TABLE, 256), 0);
}

TEST(GridTile, LineOnRowAndColumnZeroHaloBesideItBlackInside) {
    struct Shape {
        int component;
        uint8_t line, halo;
    };
    for (const Shape& s : {Shape{GRID_RED, 10, 4}, Shape{GRID_GREEN, 10, 4}, Shape{GRID_BLUE, 30, 15}}) {
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                uint8_t expected = 0;
                if (r == 0 || c == 0) {
                    expected = s.line;
                } else if (r == 1 || r == 7 || c == 1 || c == 7) {
                    expected = s.halo;
                }
                EXPECT_EQ(GRID_TILES[s.component][r * 8 + c], expected) << s.component << " " << r << "," << c;
            }
        }
    }
}

TEST(GridAnimation, FirstFrameShiftsByOneRowAndSixColumns) {
    GridAnimator grid;
    PaletteBuffer palette{};
    animate_grid(grid, palette);
    EXPECT_EQ(grid.vertical_phase, 2);
    EXPECT_EQ(grid.horizontal_phase, 3);
    EXPECT_EQ(grid_component(palette, 0, GRID_RED), 4);
    EXPECT_EQ(grid_component(palette, 0, GRID_GREEN), 4);
    EXPECT_EQ(grid_component(palette, 0, GRID_BLUE), 15);
    // The line colour falls on pattern row 7 and pattern column 2.
    int lines = 0;
    for (int k = 0; k < 64; ++k) {
        bool line = grid_component(palette, k, GRID_RED) == 10 && grid_component(palette, k, GRID_GREEN) == 10 &&
                    grid_component(palette, k, GRID_BLUE) == 30;
        lines += line;
        EXPECT_EQ(line, k / 8 == 7 || k % 8 == 2) << "colour " << 1 + k;
    }
    EXPECT_EQ(lines, 15);
}

// Every frame's colours follow from the shifts alone: colour 1 + 8r + c gets
// tile[(r + a) mod 8][(c + b) mod 8] with a and b the low three bits of the
// sine and cosine bytes. Two periods of the pair of shifts.
TEST(GridAnimation, EveryFrameMatchesTheShiftedTiles) {
    GridAnimator grid;
    PaletteBuffer palette{};
    for (int frame = 1; frame <= 2048; ++frame) {
        animate_grid(grid, palette);
        int a = static_cast<uint8_t>(SINE_TABLE[(2 * frame) & 1023]) & 7;
        int b = static_cast<uint8_t>(SINE_TABLE[((3 * frame) & 1023) + 256]) & 7;
        for (int component = 0; component < 3; ++component) {
            for (int k = 0; k < 64; ++k) {
                int r = k / 8, c = k % 8;
                ASSERT_EQ(grid_component(palette, k, component),
                          GRID_TILES[component][((r + a) & 7) * 8 + ((c + b) & 7)])
                    << "frame " << frame << " component " << component << " colour " << 1 + k;
            }
        }
    }
}

TEST(GridAnimation, SineMinusOneAtPhase512ShiftsBySevenRows) {
    GridAnimator grid;
    grid.vertical_phase = 510;    // the 256th frame
    grid.horizontal_phase = 765;  // cosine entry 768 + 256 wraps to 0: no column shift
    PaletteBuffer palette{};
    animate_grid(grid, palette);
    // Row shift 7 moves the tile's line row 0 to pattern row 1 (colours 9..16).
    for (int c = 0; c < 8; ++c) EXPECT_EQ(grid_component(palette, 8 + c, GRID_BLUE), 30) << c;
    EXPECT_EQ(grid_component(palette, 1, GRID_BLUE), 15);
}

TEST(GridAnimation, PhasesWrapWithoutAJump) {
    GridAnimator wrapping;
    wrapping.vertical_phase = 65532;  // 65532 mod 1024 is 1020
    wrapping.horizontal_phase = 65532;
    GridAnimator plain;
    plain.vertical_phase = 1020;
    plain.horizontal_phase = 1020;
    PaletteBuffer a{}, b{};
    for (int frame = 0; frame < 4; ++frame) {
        animate_grid(wrapping, a);
        animate_grid(plain, b);
        EXPECT_EQ(std::memcmp(a.bytes, b.bytes, PALETTE_BYTES), 0) << frame;
        EXPECT_EQ(wrapping.vertical_phase & 1023, plain.vertical_phase & 1023);
        EXPECT_EQ(wrapping.horizontal_phase & 1023, plain.horizontal_phase & 1023);
    }
    EXPECT_EQ(wrapping.vertical_phase, 4);    // 65534 went to 0, then on
    EXPECT_EQ(wrapping.horizontal_phase, 8);  // 65535 went to 2, then on
}

TEST(GridAnimation, WritesNothingButColours1To64) {
    GridAnimator grid;
    PaletteBuffer palette;
    for (int i = 0; i < PALETTE_BYTES; ++i) palette.bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    PaletteBuffer before = palette;
    for (int frame = 0; frame < 1100; ++frame) animate_grid(grid, palette);
    EXPECT_EQ(std::memcmp(palette.bytes, before.bytes, 3), 0);
    EXPECT_EQ(std::memcmp(palette.bytes + 65 * 3, before.bytes + 65 * 3, PALETTE_BYTES - 65 * 3), 0);
}

}  // namespace
}  // namespace mirax
