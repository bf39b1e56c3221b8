// Sharp scaling of the 320x200 picture and the progress line of captures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "apps/capture/progress_bar.h"
#include "picture/sharp_scale.h"

namespace mirax {
namespace {

// The seed is fixed, so each call with the same size returns the same picture and a failure
// repeats. The mask clears the top byte, because rgb_at() builds 24-bit values and the two are
// compared whole.
std::vector<uint32_t> random_picture(int width, int height) {
    std::mt19937 random(1234);
    std::vector<uint32_t> picture(size_t(width) * size_t(height));
    for (uint32_t& p : picture) p = random() & 0xFFFFFF;
    return picture;
}

// Reads packed rows of three bytes per pixel, red first and without padding, back into the
// 0xRRGGBB form of the source: bytes 12 34 56 become 0x123456.
uint32_t rgb_at(const std::vector<uint8_t>& rgb, int width, int x, int y) {
    size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return uint32_t(rgb[at]) << 16 | uint32_t(rgb[at + 1]) << 8 | rgb[at + 2];
}

TEST(SharpScale, IntegerFactorsGiveExactBlocks) {
    const std::vector<uint32_t> source = random_picture(320, 200);
    struct Size {
        int width, height, factor_x, factor_y;
    };
    // The last size has unequal factors, 2 across and 3 down, so swapped axes would show.
    for (const Size& size : {Size{320, 200, 1, 1}, Size{640, 400, 2, 2}, Size{960, 600, 3, 3}, Size{640, 600, 2, 3}}) {
        // The result holds factors, not pixels: 640x600 must give 2 and 3.
        ScaleSize factor = integer_prescale(320, 200, size.width, size.height);
        EXPECT_EQ(factor.width, size.factor_x);
        EXPECT_EQ(factor.height, size.factor_y);
        SharpScaler scaler(320, 200, size.width, size.height);
        std::vector<uint8_t> rgb(size_t(size.width) * size_t(size.height) * 3);
        scaler.scale(source.data(), rgb.data());
        // Mismatches are counted and checked once per size; an expectation per pixel could print
        // 576000 failures for 960x600 alone.
        int wrong = 0;
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                wrong += rgb_at(rgb, size.width, x, y) !=
                         source[size_t(y / size.factor_y) * 320 + size_t(x / size.factor_x)];
            }
        }
        EXPECT_EQ(wrong, 0) << size.width << "x" << size.height;
    }
}

// 1280x960: four times across exactly; down, four times to 800 lines and
// then linearly to 960, so a line is a copy of one source line or, at a
// seam, a blend of two neighbouring ones, and never further from its place.
TEST(SharpScale, FourThreeSizeBlendsOnlyNeighboursAtSeams) {
    const std::vector<uint32_t> source = random_picture(320, 200);
    SharpScaler scaler(320, 200, 1280, 960);
    std::vector<uint8_t> rgb(1280u * 960u * 3);
    scaler.scale(source.data(), rgb.data());
    // Compares channel by channel, limits included, since a blend may lie between its two colours
    // in each channel while the packed number does not.
    auto between = [](uint32_t v, uint32_t a, uint32_t b) {
        for (int shift = 0; shift <= 16; shift += 8) {
            uint32_t c = (v >> shift) & 255, lo = std::min((a >> shift) & 255, (b >> shift) & 255),
                     hi = std::max((a >> shift) & 255, (b >> shift) & 255);
            if (c < lo || c > hi) return false;
        }
        return true;
    };
    int copies = 0;
    int previous_row = 0;
    for (int y = 0; y < 960; ++y) {
        auto line_is = [&](int r) {
            for (int x = 0; x < 1280; ++x) {
                if (rgb_at(rgb, 1280, x, y) != source[size_t(r) * 320 + size_t(x / 4)]) return false;
            }
            return true;
        };
        // Reads source line r + 1, so r may be at most 198; the loop that calls this stops there.
        auto line_blends = [&](int r) {
            for (int x = 0; x < 1280; ++x) {
                if (!between(rgb_at(rgb, 1280, x, y), source[size_t(r) * 320 + size_t(x / 4)],
                             source[size_t(r + 1) * 320 + size_t(x / 4)])) {
                    return false;
                }
            }
            return true;
        };
        // The source line under the centre of output line y, (y + 0.5) * 200 / 960 in whole
        // numbers: y = 5 gives 2200 / 1920 = 1, y = 959 gives 199. One line either side is
        // accepted as well.
        const int nearest = (2 * y + 1) * 200 / (2 * 960);
        const int first = std::max(0, nearest - 1), last = std::min(199, nearest + 1);
        int row = -1;
        // Copies are tried before blends because an exact copy of line r also passes
        // line_blends(r) and would then be missing from the count.
        for (int r = first; r <= last && row < 0; ++r) {
            if (line_is(r)) row = r, ++copies;
        }
        for (int r = first; r <= last && r < 199 && row < 0; ++r) {
            if (line_blends(r)) row = r;
        }
        // A line that matches nothing leaves row at -1, below the starting 0, so the first such
        // line fails here, as does a step back up the picture.
        EXPECT_GE(row, previous_row) << "output line " << y;
        previous_row = row;
    }
    // A seam is 1.2 output lines high, so at most two lines blend per seam.
    EXPECT_GE(copies, 960 - 2 * 199);
}

TEST(SharpScale, EveryColumnOfAWidePictureKeepsItsBlock) {
    // 1440x1080 is 4.5 times across.
    std::vector<uint32_t> source(320u * 200u);
    // Black and white columns alternate, so a blend across a seam shows as grey. All rows are
    // alike, so blending down the picture changes nothing and one output row is enough to look at.
    for (int x = 0; x < 320; ++x) {
        for (int y = 0; y < 200; ++y) source[size_t(y) * 320 + size_t(x)] = (x % 2) ? 0xFFFFFF : 0;
    }
    SharpScaler scaler(320, 200, 1440, 1080);
    std::vector<uint8_t> rgb(1440u * 1080u * 3);
    scaler.scale(source.data(), rgb.data());
    // A seam is 1.125 output columns wide: never more than two blended
    // columns in a row, and every source column keeps pure pixels.
    int grey_run = 0, longest_grey_run = 0, pure = 0;
    for (int x = 0; x < 1440; ++x) {
        uint32_t v = rgb_at(rgb, 1440, x, 500);
        bool grey = v != 0 && v != 0xFFFFFF;
        grey_run = grey ? grey_run + 1 : 0;
        longest_grey_run = std::max(longest_grey_run, grey_run);
        pure += !grey;
    }
    EXPECT_LE(longest_grey_run, 2);
    // The 319 seams may take two columns each, 638 in all; the bound allows for 320 and so asks
    // for 800 pure columns.
    EXPECT_GE(pure, 1440 - 2 * 320);
}

TEST(ProgressLine, ShowsFramesSpeedAndTimeLeft) {
    struct Case {
        uint64_t done, total;
        double speed, seconds_left;
        const char* line;
    };
    // The bar has 30 cells: 3670 of 7339 fills 15. In the last case the count is held at the total
    // and the negative time shows as 0:00.
    const Case cases[] = {
        {0, 7339, 0.0, 0.0, "[..............................] 0/7339 frames  0.0x real time  0:00 left"},
        {3670, 7339, 1.25, 61.4, "[###############...............] 3670/7339 frames  1.2x real time  1:01 left"},
        {7339, 7339, 2.0, 0.0, "[##############################] 7339/7339 frames  2.0x real time  0:00 left"},
        {8000, 7339, 2.0, -3.0, "[##############################] 7339/7339 frames  2.0x real time  0:00 left"},
    };
    for (const Case& c : cases) {
        char line[160];
        ProgressBar::format(line, sizeof line, c.done, c.total, c.speed, c.seconds_left);
        EXPECT_STREQ(line, c.line);
    }
}

// A step after the frames (the join) shows its share, clamped to 0..100%.
TEST(ProgressLine, StepShowsItsShare) {
    // The share is a fraction, not a percentage: 0.5 fills 15 of the 30 cells and prints 50%.
    const std::pair<double, const char*> cases[] = {
        {0.0, "[..............................] joining  0%"},
        {0.5, "[###############...............] joining  50%"},
        {1.7, "[##############################] joining  100%"},
    };
    for (const auto& [fraction, want] : cases) {
        char line[160];
        ProgressBar::format_step(line, sizeof line, "joining", fraction);
        EXPECT_STREQ(line, want);
    }
}

// The bar waits for its show point, the step after the frames too; with a
// show point of 0 the first update draws, and the line ends complete.
TEST(ProgressLine, DrawsOnlyFromItsShowPoint) {
    // The second show point is an hour away, so the test ends long before it.
    const std::pair<uint32_t, bool> cases[] = {{0, true}, {3600 * 1000, false}};
    for (const auto& [show_after_ms, drawn] : cases) {
        char* text = nullptr;
        size_t size = 0;
        // The stream allocates the buffer itself; text and size are dependable only after a flush
        // or close, and the caller must free the buffer.
        std::FILE* out = open_memstream(&text, &size);
        ASSERT_NE(out, nullptr);
        {
            // The inner scope ends the bar's life before fclose(), so it never outlives the stream
            // it was given.
            ProgressBar bar(out, 10, 70.0, true, show_after_ms);
            bar.update(1);
            bar.update(10);
            bar.update_step("joining", 1.0);
        }
        std::fclose(out);
        // Copied by length before the buffer is freed.
        const std::string written(text, size);
        std::free(text);
        if (drawn) {
            // One frame of ten fills 3 of 30 cells; the leading carriage return draws the line
            // over the previous one.
            EXPECT_NE(written.find("\r[###...........................] 1/10 frames"), std::string::npos) << written;
            EXPECT_NE(written.find("10/10 frames"), std::string::npos) << written;
            // The newline before the carriage return ends the frame line, so the step gets a line
            // of its own and the finished count stays visible.
            EXPECT_NE(written.find("\n\r[##############################] joining  100%"), std::string::npos) << written;
            EXPECT_EQ(written.back(), '\n');
        } else {
            // Nothing at all may be written, not even a closing newline.
            EXPECT_EQ(written, "") << "show point " << show_after_ms << " ms";
        }
    }
}

}  // namespace
}  // namespace mirax
