// The DAC's 6-bit colours as 8-bit colour words, as every picture shows them.
#include <gtest/gtest.h>

#include "picture/dac_colour.h"

namespace mirax {
namespace {

TEST(DacColour, SixBitComponentsRoundToTheNearestEightBitValue) {
    struct Case {
        uint8_t six;
        uint8_t eight;
    };
    // 63 steps spread over 255: the ends exact, the middle rounded.
    for (Case c : {Case{0, 0}, Case{1, 4}, Case{2, 8}, Case{31, 125}, Case{32, 130}, Case{62, 251}, Case{63, 255}}) {
        EXPECT_EQ(dac_to_8bit(c.six), c.eight) << "component " << int(c.six);
    }
    for (int v = 1; v < 64; ++v) EXPECT_GT(dac_to_8bit(uint8_t(v)), dac_to_8bit(uint8_t(v - 1))) << v;
}

TEST(DacColour, LayoutsPlaceEachComponentInItsByte) {
    const uint8_t rgb6[3] = {63, 32, 1};  // 255, 130, 4
    EXPECT_EQ(dac_colour(rgb6, COLOUR_XRGB), 0x00FF8204u);
    EXPECT_EQ(dac_colour(rgb6, COLOUR_ARGB), 0xFFFF8204u);
    EXPECT_EQ(dac_colour(rgb6, COLOUR_RGBA_BYTES), 0xFF0482FFu);
}

TEST(DacColour, TableHoldsEveryColourInDacOrder) {
    uint8_t dac[DAC_BYTES];
    for (int i = 0; i < DAC_BYTES; ++i) dac[i] = uint8_t((i * 7) % 64);
    uint32_t colours[DAC_COLOURS];
    dac_colours(dac, COLOUR_XRGB, colours);
    for (int i = 0; i < DAC_COLOURS; ++i) ASSERT_EQ(colours[i], dac_colour(dac + i * 3, COLOUR_XRGB)) << i;
}

}  // namespace
}  // namespace mirax
