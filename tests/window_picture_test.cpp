// The window's software picture: the same sharp scaling as the files' in
// one pass, into the centred 4:3 area of a surface, with black bars.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "picture/letterbox_scale.h"
#include "picture/sharp_scale.h"

namespace mirax {
namespace {

constexpr uint32_t UNTOUCHED = 0xDEADBEEF;

struct Frame {
    std::vector<uint8_t> indices = std::vector<uint8_t>(320 * 200);
    std::vector<uint32_t> colours = std::vector<uint32_t>(256);
};

Frame random_frame(uint32_t seed) {
    std::mt19937 random(seed);
    Frame frame;
    for (uint8_t& i : frame.indices) i = uint8_t(random());
    for (uint32_t& c : frame.colours) c = random() & 0xFFFFFF;
    return frame;
}

int channel_difference(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
    return most;
}

TEST(WindowPicture, MatchesTheFilesSharpScalingInsideBlackBars) {
    struct Size {
        int width, height;
    };
    // Exactly 4:3, wider (bars left and right), taller (bars above and
    // below), odd sizes, and smaller than the picture.
    for (Size size :
         {Size{960, 720}, Size{1280, 960}, Size{1000, 700}, Size{641, 900}, Size{333, 251}, Size{200, 150}}) {
        const size_t pitch = size_t(size.width) + 7;  // a surface's lines may be longer than its width
        std::vector<uint32_t> surface(pitch * size_t(size.height), UNTOUCHED);
        LetterboxScaler scaler(320, 200);
        scaler.resize(size.width, size.height);
        const PixelRect area = scaler.area();
        EXPECT_LT(std::abs(area.width * 3 - area.height * 4), 4) << "not 4:3";
        EXPECT_TRUE(area.width == size.width || area.height == size.height);

        // Two frames in a row: the second replaces the first everywhere.
        for (uint32_t seed : {1u, 2u}) {
            Frame frame = random_frame(seed);
            scaler.draw(frame.indices.data(), frame.colours.data(), surface.data(), pitch);
            std::vector<uint32_t> source(320 * 200);
            for (size_t i = 0; i < source.size(); ++i) source[i] = frame.colours[frame.indices[i]];
            std::vector<uint8_t> want(size_t(area.width) * size_t(area.height) * 3);
            SharpScaler(320, 200, area.width, area.height).scale(source.data(), want.data());

            int worst = 0;
            int bars_wrong = 0;
            int padding_touched = 0;
            for (int y = 0; y < size.height; ++y) {
                for (size_t x = 0; x < pitch; ++x) {
                    uint32_t got = surface[size_t(y) * pitch + x];
                    int ax = int(x) - area.x, ay = y - area.y;
                    if (x >= size_t(size.width)) {
                        padding_touched += got != UNTOUCHED;
                    } else if (ax < 0 || ay < 0 || ax >= area.width || ay >= area.height) {
                        bars_wrong += got != 0;
                    } else {
                        const uint8_t* w = &want[(size_t(ay) * size_t(area.width) + size_t(ax)) * 3];
                        uint32_t expected = uint32_t(w[0]) << 16 | uint32_t(w[1]) << 8 | w[2];
                        worst = std::max(worst, channel_difference(got, expected));
                    }
                }
            }
            // Rounded once per step instead of once at the end: at most 1 off.
            EXPECT_LE(worst, 1) << size.width << "x" << size.height << " frame " << seed;
            EXPECT_EQ(bars_wrong, 0) << size.width << "x" << size.height;
            EXPECT_EQ(padding_touched, 0) << size.width << "x" << size.height;
        }
    }
}

// The four bytes of a pixel are blended apart: a surface format with an
// opaque alpha byte keeps it opaque, and no channel spills into the next.
TEST(WindowPicture, BlendsKeepEachByteOfThePixelApart) {
    Frame frame = random_frame(3);
    for (size_t i = 0; i < 256; ++i) frame.colours[i] = i % 2 ? 0xFF00FF00u : 0xFFFF00FFu;
    LetterboxScaler scaler(320, 200);
    scaler.resize(1000, 750);  // neither axis an integer multiple: blends both ways
    std::vector<uint32_t> surface(1000u * 750u, UNTOUCHED);
    scaler.draw(frame.indices.data(), frame.colours.data(), surface.data(), 1000);
    int wrong = 0;
    for (uint32_t p : surface) {
        uint32_t green = (p >> 8) & 255, red = (p >> 16) & 255, blue = p & 255;
        wrong += (p >> 24) != 255 || red != blue || red + green < 254 || red + green > 256;
    }
    EXPECT_EQ(wrong, 0);
}

// Drawing only the source lines that changed leaves the surface as a full
// draw of the new frame would, and names the band it wrote.
TEST(WindowPicture, DrawingOnlyTheChangedLinesGivesTheWholeNewPicture) {
    for (int width : {960, 1000}) {  // whole-multiple columns, and blended ones
        const int height = 750;
        Frame before = random_frame(4);
        Frame after = before;
        for (int x = 0; x < 320; ++x) after.indices[size_t(57) * 320 + size_t(x)] ^= 1;  // line 57
        after.indices[size_t(120) * 320 + 5] ^= 3;                                       // one pixel of line 120
        std::vector<uint8_t> changed(200, 0);
        changed[57] = changed[120] = 1;

        LetterboxScaler partial(320, 200);
        partial.resize(width, height);
        std::vector<uint32_t> surface(size_t(width) * size_t(height), UNTOUCHED);
        partial.draw(before.indices.data(), before.colours.data(), surface.data(), size_t(width));
        LetterboxScaler::Lines lines =
            partial.draw(after.indices.data(), after.colours.data(), surface.data(), size_t(width), changed.data());

        LetterboxScaler whole(320, 200);
        whole.resize(width, height);
        std::vector<uint32_t> want(surface.size(), UNTOUCHED);
        whole.draw(after.indices.data(), after.colours.data(), want.data(), size_t(width));
        EXPECT_TRUE(surface == want) << width;
        // Lines 57 and 120 of 200 are around 3.6 lines each, at the area's top.
        const PixelRect area = partial.area();
        EXPECT_GE(lines.first, area.y + 57 * area.height / 200 - 2) << width;
        EXPECT_LE(lines.end, area.y + 121 * area.height / 200 + 2) << width;
        EXPECT_LT(lines.end - lines.first, area.height / 2) << width;

        // Nothing changed: nothing is written.
        std::vector<uint8_t> none(200, 0);
        LetterboxScaler::Lines nothing =
            partial.draw(after.indices.data(), after.colours.data(), surface.data(), size_t(width), none.data());
        EXPECT_EQ(nothing.end - nothing.first, 0) << width;
    }
}

}  // namespace
}  // namespace mirax
