// The static scene: layout, palette, DAC order, logos, and the captured
// first frames.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "intro/assets/logo.h"
#include "intro/core/services.h"
#include "intro/effects/scene.h"
#include "intro/intro.h"
#include "tests/scratch_dir.h"
#include "tests/shadow_frame_machine.h"
#include "picture/dac_colour.h"

namespace mirax {
namespace {

// The highest bitmap entry of the logos, 96, becomes colour 96 + 82 = 178, so a byte that still
// holds 238 after the build shows up as a wrong pixel.
constexpr uint8_t UNTOUCHED = 0xEE;  // no pixel of the scene has this colour

// The scene as a table of rows and columns, written independently of the
// builder's order of steps.
uint8_t expected_pixel(int x, int y) {
    // Eight blocks of 40 pixels, one for each flash colour: x = 0 gives 74 and x = 319 gives 74 +
    // 7 = 81.
    if (y == 0) return static_cast<uint8_t>(74 + x / 40);
    // Screen row 1 shows bitmap row 0. The logo's palette begins at colour 82, hence the offset:
    // entry 1 is drawn as 83.
    if (y <= 44) return static_cast<uint8_t>(LOGO_TOP_BITMAP[(y - 1) * 320 + x] + 82);
    if (y == 45) return 73;
    // The darker right edge starts with a single pixel here, one row before it becomes two pixels
    // wide. Row 154 mirrors this at the left.
    if (y == 46) return x == 319 ? 72 : 73;
    if (y <= 153) {
        if (x <= 1) return 73;
        if (x >= 318) return 72;
        // The frame leaves columns 2..317 of rows 47..153 to the grid, 316 by 107 pixels.
        return grid_colour(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
    }
    if (y == 154) return x == 0 ? 73 : 72;
    if (y == 155) return 72;
    return static_cast<uint8_t>(LOGO_BOTTOM_BITMAP[(y - 156) * 320 + x] + 82);
}

// Tracing has to be asked for in the configuration, because the fixture's base constructs the Pc
// before the fixture's own body runs.
PcConfig tracing_ports() {
    PcConfig config;
    config.trace_ports = true;
    return config;
}

struct SceneFixture : ShadowFrameMachine {
    PaletteBuffer palette = INITIAL_PALETTE;

    // The base has already allocated the ShadowFrame when this body runs, so canvas.shadow_segment
    // can be written. Both copies are filled before the build, so that a pixel missed in either
    // one keeps the marker colour.
    SceneFixture() : ShadowFrameMachine(tracing_ports()) {
        for (uint16_t i = 0; i < SCREEN_BYTES; ++i) {
            pc.write(VIDEO_SEGMENT, i, UNTOUCHED);
            pc.write(canvas.shadow_segment, i, UNTOUCHED);
        }
        // The trace must start empty at the build, since the DAC test counts its entries exactly
        // and indexes them from 0.
        pc.clear_port_trace();
        build_scene(pc, canvas, palette);
    }
};

TEST(Scene, EveryPixelOfScreenAndShadowFrameFollowsTheLayout) {
    SceneFixture f;
    // With the two copies shown to be equal, the loop below needs to check the screen alone.
    EXPECT_EQ(std::memcmp(f.screen(), f.shadow(), SCREEN_BYTES), 0);
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // The counter rises just for a mismatch, as && stops at an equal pixel. The first five
            // are reported one by one and the rest are merely counted, which keeps a badly broken
            // scene readable.
            if (f.screen()[y * 320 + x] != expected_pixel(x, y) && ++wrong <= 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(f.screen()[y * 320 + x]) << ", expected "
                              << int(expected_pixel(x, y));
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(f.pc.stray_accesses(), 0u);
}

TEST(Scene, FrameCornersMeetOnADiagonal) {
    SceneFixture f;
    struct Corner {
        int x, y;
        uint8_t colour;
    };
    // These colours are written out rather than taken from expected_pixel, so a mistake in that
    // table cannot hide one in the builder.
    for (const Corner& c : {Corner{318, 45, 73}, Corner{319, 45, 73}, Corner{319, 46, 72}, Corner{318, 46, 73},
                            Corner{0, 154, 73}, Corner{1, 154, 72}, Corner{0, 155, 72}, Corner{1, 155, 72},
                            Corner{1, 47, 73}, Corner{2, 47, 19}, Corner{317, 153, 38}, Corner{318, 153, 72}}) {
        EXPECT_EQ(f.screen()[c.y * 320 + c.x], c.colour) << "(" << c.x << ", " << c.y << ")";
    }
}

TEST(Scene, GridColourTilesTheAreaFromRow45) {
    struct Case {
        uint16_t x, y;
        uint8_t colour;
    };
    // The cases fit an 8 by 8 tile numbered from 1, row by row: (317, 153) is column 317 % 8 = 5
    // and row (153 - 45) % 8 = 4, so 4 * 8 + 5 + 1 = 38. Rows 45 and 154 lie under the frame, so
    // the function is also tried outside the area that shows it.
    for (const Case& c :
         {Case{2, 47, 19}, Case{8, 53, 1}, Case{317, 153, 38}, Case{0, 45, 1}, Case{7, 52, 64}, Case{319, 154, 48}}) {
        EXPECT_EQ(grid_colour(c.x, c.y), c.colour) << "(" << c.x << ", " << c.y << ")";
    }
}

TEST(Scene, PaletteGainsTheLogoColoursAndReachesTheDacWhole) {
    SceneFixture f;
    // Text ramp 66..71 and frame edges 72, 73 as loaded; the logo colours
    // 82..178 from the LogoPalette; every other colour black.
    PaletteBuffer expected{};
    const uint8_t loaded[8][3] = {{23, 23, 23}, {31, 31, 31}, {39, 39, 39}, {47, 47, 47},
                                  {55, 55, 55}, {63, 63, 63}, {15, 15, 31}, {23, 23, 47}};
    // Three bytes per colour put 66 at byte 198. The eight colours take 24 bytes and end just
    // before colour 74, at byte 222.
    std::memcpy(expected.bytes + 66 * 3, loaded, sizeof loaded);
    // Byte 246 is colour 82, as 82 * 3 = 246.
    std::memcpy(expected.bytes + 246, LOGO_PALETTE, LOGO_PALETTE_BYTES);
    // The caller's buffer and the DAC are compared separately: the builder must both leave the
    // logo colours in the palette it was given and send that palette to the hardware.
    EXPECT_EQ(std::memcmp(f.palette.bytes, expected.bytes, PALETTE_BYTES), 0);
    EXPECT_EQ(std::memcmp(f.pc.dac().data(), expected.bytes, PALETTE_BYTES), 0);
    // Grid and flash colours stay black until the frame loop fills them.
    for (int colour : {1, 32, 64, 74, 81}) {
        for (int k = 0; k < 3; ++k) EXPECT_EQ(f.pc.dac()[colour * 3 + k], 0) << colour;
    }
}

TEST(Scene, DacIsBlankedFirstAndLoadedOnceAtTheEnd) {
    SceneFixture f;
    const std::vector<PortAccess>& trace = f.pc.port_trace();
    // Each load is one index write to 3C8h and 768 data writes to 3C9h, as the DAC steps to the
    // next colour by itself after three bytes. The exact total rules out other port accesses, and
    // ASSERT stops the test before the loops index a shorter trace.
    ASSERT_EQ(trace.size(), 2u * (1 + 768));
    for (size_t half = 0; half < 2; ++half) {
        const PortAccess* p = &trace[half * 769];
        EXPECT_TRUE(p[0].write && p[0].port == 0x3C8 && p[0].value == 0);
        for (int i = 0; i < 768; ++i) {
            // The first load is all zero, so the picture is drawn while the screen is black. The
            // second must match the finished palette, logo colours included.
            uint8_t value = half == 0 ? 0 : f.palette.bytes[i];
            ASSERT_TRUE(p[1 + i].write && p[1 + i].port == 0x3C9 && p[1 + i].value == value) << half << " " << i;
        }
    }
}

TEST(Logo, PaletteRunsHoldTheirColours) {
    struct Run {
        int colour;
        uint8_t r, g, b;
    };
    for (const Run& run :
         {Run{82, 0, 0, 0},    Run{83, 18, 19, 56}, Run{84, 3, 3, 31},   Run{85, 0, 0, 22},  Run{87, 0, 0, 16},
          Run{88, 0, 0, 42},   Run{92, 11, 11, 51}, Run{97, 32, 32, 63}, Run{98, 0, 0, 16},  Run{114, 0, 0, 63},
          Run{115, 0, 0, 59},  Run{129, 0, 0, 16},  Run{130, 0, 0, 16},  Run{146, 0, 0, 63}, Run{147, 0, 0, 59},
          Run{155, 0, 0, 34},  Run{156, 0, 0, 42},  Run{157, 0, 0, 42},  Run{158, 2, 2, 43}, Run{168, 19, 19, 50},
          Run{178, 41, 41, 57}}) {
        // The table starts at colour 82, so colour 83 is found at byte 3.
        const uint8_t* rgb = LOGO_PALETTE + (run.colour - 82) * 3;
        EXPECT_EQ(rgb[0], run.r) << run.colour;
        EXPECT_EQ(rgb[1], run.g) << run.colour;
        EXPECT_EQ(rgb[2], run.b) << run.colour;
    }
    // The second rising ramp repeats the first.
    EXPECT_EQ(std::memcmp(LOGO_PALETTE + (130 - 82) * 3, LOGO_PALETTE + (98 - 82) * 3, 17 * 3), 0);
}

TEST(Logo, BitmapsUseOnlyEntries1To96AndTheRuleFadesToTheRight) {
    for (const uint8_t* bitmap : {LOGO_TOP_BITMAP, LOGO_BOTTOM_BITMAP}) {
        for (int i = 0; i < LOGO_BYTES; ++i) {
            // Entries 1..96 map to colours 83..178, so the offset of 82 cannot lead outside the
            // logo's part of the palette.
            ASSERT_GE(bitmap[i], 1) << i;
            ASSERT_LE(bitmap[i], 96) << i;
        }
    }
    // Row 43 is the last of the top bitmap and appears on screen row 44, directly above the frame.
    const uint8_t* rule = LOGO_TOP_BITMAP + 43 * 320;
    EXPECT_EQ(rule[0], 15);   // colour 97, pale
    EXPECT_EQ(rule[319], 6);  // colour 88, blue
    for (int x = 1; x < 320; ++x) EXPECT_LE(rule[x], rule[x - 1]) << x;
}

// The dark blues 85..87 (entries 3..5) are single background pixels where
// the letters meet the sheen: 85 in the corner of a dark edge's step, 86 in
// a concave corner of the letters, 87 at the tip of a notch. Letter pixels
// are the edges (entries 1, 2) and the faces (74..96).
TEST(Logo, DarkBluesMarkStepsCornersAndNotches) {
    auto letter = [](const uint8_t* bitmap, int x, int y) {
        // Positions outside the bitmap count as background. Without this test, x = -1 would read
        // the end of the row above, and pixels on the border would get false neighbours.
        if (x < 0 || x >= 320 || y < 0 || y >= 44) return false;
        const uint8_t e = bitmap[y * 320 + x];
        return e == 1 || e == 2 || e >= 74;
    };
    struct Counts {
        const uint8_t* bitmap;
        int step, corner, tip;
    };
    // The exact totals matter as much as the checks on each pixel, which would all pass on a
    // bitmap without any dark blue.
    for (const Counts& want : {Counts{LOGO_TOP_BITMAP, 5, 9, 5}, Counts{LOGO_BOTTOM_BITMAP, 2, 24, 0}}) {
        const char* name = want.bitmap == LOGO_TOP_BITMAP ? "top" : "bottom";
        int step = 0, corner = 0, tip = 0;
        for (int y = 0; y < 44; ++y) {
            for (int x = 0; x < 320; ++x) {
                const uint8_t e = want.bitmap[y * 320 + x];
                if (e < 3 || e > 5) continue;
                int letters = 0;
                // The pixel itself is left out, so the sum runs from 0 to 8.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) letters += (dx || dy) && letter(want.bitmap, x + dx, y + dy);
                if (e == 3) {
                    ++step;
                    EXPECT_TRUE(y > 0 && want.bitmap[(y - 1) * 320 + x] == 2) << name << " (" << x << ", " << y << ")";
                } else if (e == 4) {
                    ++corner;
                    // A pixel in a right-angled inner corner touches three letter pixels along one
                    // side and two more along the other, 3 + 2 = 5.
                    EXPECT_EQ(letters, 5) << name << " (" << x << ", " << y << ")";
                } else {
                    ++tip;
                    EXPECT_GE(letters, 6) << name << " (" << x << ", " << y << ")";
                }
            }
        }
        EXPECT_EQ(step, want.step) << name;
        EXPECT_EQ(corner, want.corner) << name;
        EXPECT_EQ(tip, want.tip) << name;
    }
}

// Reads an indexed PNG: its pixels and its PLTE as 8-bit RGB.
bool read_indexed_png(const std::string& path, std::vector<uint8_t>& pixels, std::vector<uint8_t>& plte) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        png_colorp colours = nullptr;
        int count = 0;
        // Other formats are refused, since the callers take one byte per pixel and index plte up
        // to byte 767.
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8 &&
            png_get_PLTE(png, info, &colours, &count) && count == 256) {
            int width = static_cast<int>(png_get_image_width(png, info));
            int height = static_cast<int>(png_get_image_height(png, info));
            pixels.assign(static_cast<size_t>(width) * height, 0);
            std::vector<png_bytep> rows(height);
            // The row pointers lead straight into pixels, one width apart, so the image arrives
            // without gaps and (x, y) is at y * width + x.
            for (int y = 0; y < height; ++y) rows[y] = pixels.data() + y * width;
            png_read_image(png, rows.data());
            // The caller passes the same vectors for a second picture, and insert appends, so the
            // old colours must go first.
            plte.clear();
            for (int i = 0; i < 256; ++i) plte.insert(plte.end(), {colours[i].red, colours[i].green, colours[i].blue});
            ok = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return ok;
}

TEST(SceneCapture, FirstFramesShowTheSceneThenTheGrid) {
    // The directory is removed when this object goes, so it has to outlive both reads below.
    const ScratchDir scratch("scene-capture");
    const std::string dir = scratch.at("frames");
    std::string command = std::string(MIRAX_CAPTURE_PATH) + " --frames 2 --png " + dir;
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::vector<uint8_t> pixels, plte;
    ASSERT_TRUE(read_indexed_png(dir + "/frame-000000.png", pixels, plte));
    // This guards the loop's indexes before the pixels are compared with the 320 by 200 layout.
    ASSERT_EQ(pixels.size(), 64000u);
    for (int i = 0; i < 64000; ++i) ASSERT_EQ(pixels[i], expected_pixel(i % 320, i / 320)) << i;
    // Frame 0 must still carry the palette that build_scene loads: the initial one with the logo
    // colours added. The PNG holds 8-bit values, so each DAC value is converted before the
    // comparison.
    PaletteBuffer dac = INITIAL_PALETTE;
    std::memcpy(dac.bytes + 246, LOGO_PALETTE, LOGO_PALETTE_BYTES);
    for (int i = 0; i < 768; ++i) ASSERT_EQ(plte[i], dac_to_8bit(dac.bytes[i])) << "PLTE byte " << i;

    // Frame 2 shows the grid colours of the first animate_grid.
    ASSERT_TRUE(read_indexed_png(dir + "/frame-000002.png", pixels, plte));
    // PLTE is indexed by colour * 3 + component. Colour 1 is column 0, row 0 of the pattern, away
    // from the line; colour 57 below is (57 - 1) / 8 = row 7.
    EXPECT_EQ(plte[1 * 3 + 0], dac_to_8bit(4));
    EXPECT_EQ(plte[1 * 3 + 1], dac_to_8bit(4));
    EXPECT_EQ(plte[1 * 3 + 2], dac_to_8bit(15));
    EXPECT_EQ(plte[3 * 3 + 2], dac_to_8bit(30));   // pattern column 2 carries the line
    EXPECT_EQ(plte[57 * 3 + 2], dac_to_8bit(30));  // and pattern row 7
}

}  // namespace
}  // namespace mirax
