// The lens: its displacement table, its bounce and its drawing on the
// virtual PC.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "intro/effects/lens.h"
#include "tests/shadow_frame_machine.h"
#include "test_support.h"

namespace mirax {
namespace {

int16_t entry(int r, int c) { return LENS_TABLE.entries[r][c]; }
int16_t offset_of(int dy, int dx) { return int16_t(dy * 320 + dx); }

// ---- The table -----------------------------------------------------------

TEST(LensTable, CentreRowAndColumnFollowTheDome) {
    // dx along row 24 (dy along column 24), columns 1..47.
    const int along[47] = {-10, -7, -5, -5, -4, -3, -3, -3, -2, -2, -2, -2, -2, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0,
                           0,   0,  0,  1,  1,  1,  1,  1,  1,  1,  2,  2,  2,  2,  2,  3,  3,  3,  4,  5, 5, 7, 10};
    for (int i = 0; i < 47; ++i) {
        EXPECT_EQ(entry(24, i + 1), offset_of(0, along[i])) << "row 24, column " << i + 1;
        EXPECT_EQ(entry(i + 1, 24), offset_of(along[i], 0)) << "column 24, row " << i + 1;
    }
}

TEST(LensTable, RowsNearTheRimRoundHalvesUp) {
    // Columns 19..29; the halves -11.5 and +11.5 give -11 and 12.
    const int dx[11] = {-3, -2, -1, -1, 0, 0, 0, 1, 2, 2, 3};
    const int dy_row1[11] = {-14, -11, -11, -10, -10, -10, -10, -10, -11, -11, -14};
    const int dy_row47[11] = {14, 12, 12, 10, 10, 10, 10, 10, 12, 12, 14};
    for (int c = 0; c < 50; ++c) {
        bool inside = c >= 19 && c <= 29;
        EXPECT_EQ(entry(1, c), inside ? offset_of(dy_row1[c - 19], dx[c - 19]) : 0) << "row 1, column " << c;
        EXPECT_EQ(entry(47, c), inside ? offset_of(dy_row47[c - 19], dx[c - 19]) : 0) << "row 47, column " << c;
    }
}

TEST(LensTable, TellingCells) {
    struct Cell {
        int r, c;
        int16_t value;
    };
    const Cell cells[] = {
        {24, 28, 1},                     // +0.5 rounds up
        {24, 20, 0},                     // -0.5 rounds up to 0
        {1, 20, -3522},                  // dy -11 (from -11.5), dx -2
        {47, 20, 3838},                  // dy 12 (from 11.5), dx -2
        {3, 13, -5128},                  // rim, a^2 + b^2 = 562
        {45, 35, 5128}, {1, 18, 0},      // a^2 + b^2 = 565, outside the disc
        {13, 6, -966},                   // the two cells that break the rule...
        {14, 5, -966},  {13, 42, -955},  // ...and their mirrors, which keep it
        {35, 6, 955},   {35, 42, 965},  {14, 43, -955}, {34, 5, 955}, {34, 43, 965},
    };
    for (const Cell& cell : cells) EXPECT_EQ(entry(cell.r, cell.c), cell.value) << cell.r << ", " << cell.c;
}

TEST(LensTable, BorderIsZeroAndExtremesAndCountHold) {
    int non_zero = 0;
    int16_t least = 0, greatest = 0;
    for (int r = 0; r < LENS_ROWS; ++r) {
        for (int c = 0; c < LENS_COLUMNS; ++c) {
            int16_t e = entry(r, c);
            if (r == 0 || r >= 48 || c == 0 || c >= 48) {
                EXPECT_EQ(e, 0) << r << ", " << c;
            }
            non_zero += e != 0;
            if (e < least) least = e;
            if (e > greatest) greatest = e;
        }
        int16_t row_least = entry(r, 0), row_greatest = entry(r, 0);
        for (int c = 1; c < LENS_COLUMNS; ++c) {
            if (entry(r, c) < row_least) row_least = entry(r, c);
            if (entry(r, c) > row_greatest) row_greatest = entry(r, c);
        }
        EXPECT_EQ(LENS_TABLE.row_reach[r].least, row_least) << "row " << r;
        EXPECT_EQ(LENS_TABLE.row_reach[r].greatest, row_greatest) << "row " << r;
    }
    EXPECT_EQ(non_zero, 1706);
    EXPECT_EQ(least, -5128);
    EXPECT_EQ(greatest, 5128);
}

// ---- Drawing on the virtual PC ------------------------------------------

// A virtual PC holding nothing but a ShadowFrame, so any read past its end
// is a stray access.
class LensFixture : public ::testing::Test {
protected:
    // A busy picture: neighbouring pixels differ, so a displaced cell shows
    // a colour other than the one beneath it. Never 0xFF.
    void fill_pattern() {
        uint32_t seed = 12345;
        for (uint32_t o = 0; o < SCREEN_BYTES; ++o) {
            seed = seed * 1103515245u + 12345u;
            set_shadow(uint16_t(o), uint8_t((seed >> 16) % 255));
        }
    }
    void set_shadow(uint16_t offset, uint8_t colour) {
        mem_write(machine_.pc, machine_.canvas.shadow_segment, offset, colour);
    }
    void fill_screen(uint8_t colour) {
        for (uint32_t o = 0; o < 65536; ++o) mem_write(machine_.pc, VIDEO_SEGMENT, uint16_t(o), colour);
    }
    void copy_shadow_to_screen() {
        for (uint32_t o = 0; o < SCREEN_BYTES; ++o) mem_write(machine_.pc, VIDEO_SEGMENT, uint16_t(o), shadow()[o]);
    }
    const uint8_t* screen() const { return machine_.screen(); }
    const uint8_t* shadow() const { return machine_.shadow(); }

    // The screen outside the window at (x, top) equals the ShadowFrame.
    ::testing::AssertionResult no_trace_outside(int x, int top) const {
        for (int y = 0; y < 200; ++y) {
            bool window_row = y >= top && y < top + LENS_ROWS;
            const uint8_t* s = screen() + y * 320;
            const uint8_t* p = shadow() + y * 320;
            bool same = window_row ? std::memcmp(s, p, size_t(x)) == 0 &&
                                         std::memcmp(s + x + 50, p + x + 50, size_t(320 - x - 50)) == 0
                                   : std::memcmp(s, p, 320) == 0;
            if (!same)
                return ::testing::AssertionFailure() << "row " << y << " differs, window at " << x << ", " << top;
        }
        return ::testing::AssertionSuccess();
    }

    ShadowFrameMachine machine_;
};

struct Window {
    int left = 320, top = 200, right = -1, bottom = -1;
    int pixels = 0;
};

// Where a draw wrote, given a screen filled with 0xFF beforehand and a
// ShadowFrame that never holds 0xFF.
Window written(const uint8_t* screen) {
    Window w;
    for (int o = 0; o < 65536; ++o) {
        if (screen[o] == 0xFF) continue;
        ++w.pixels;
        if (o >= 64000) continue;  // reported by the count only
        int y = o / 320, x = o % 320;
        if (x < w.left) w.left = x;
        if (x > w.right) w.right = x;
        if (y < w.top) w.top = y;
        if (y > w.bottom) w.bottom = y;
    }
    return w;
}

struct FrameCase {
    int frame;
    int16_t lens_x, lens_x_step, lens_y, lens_y_step;
    int left, top;  // the window drawn in that frame (top row -1 shows from row 0)
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << "frame " << c.frame; }

class LensPositions : public LensFixture, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(LensPositions, FrameDrawsTheWindowWhereTheBounceHasIt) {
    const FrameCase& want = GetParam();
    fill_pattern();
    Lens lens;
    for (int f = 1; f < want.frame; ++f) lens_step(machine_.pc, lens, machine_.canvas);
    fill_screen(0xFF);
    lens_step(machine_.pc, lens, machine_.canvas);
    EXPECT_EQ(lens.lens_x, want.lens_x);
    EXPECT_EQ(lens.lens_x_step, want.lens_x_step);
    EXPECT_EQ(lens.lens_y, want.lens_y);
    EXPECT_EQ(lens.lens_y_step, want.lens_y_step);
    Window w = written(screen());
    EXPECT_EQ(w.left, want.left);
    EXPECT_EQ(w.right, want.left + 49);
    EXPECT_EQ(w.top, want.top < 0 ? 0 : want.top);
    EXPECT_EQ(w.bottom, want.top + 50 > 199 ? 199 : want.top + 50);
    // A window on row -1 or 200 leaves that row untouched, even off screen.
    EXPECT_EQ(w.pixels, (want.top < 0 || want.top + 50 > 199) ? 2500 : 2550);
    EXPECT_EQ(machine_.pc.stray_accesses(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Lens, LensPositions,
    ::testing::Values(FrameCase{1, 11, 1, 43, 3, 11, 10}, FrameCase{2, 12, 1, 46, 3, 12, 11},
                      FrameCase{3, 13, 1, 49, 3, 13, 12}, FrameCase{4, 14, 1, 52, 3, 14, 13},
                      FrameCase{5, 15, 1, 55, 3, 15, 13}, FrameCase{6, 16, 1, 58, 3, 16, 14},
                      FrameCase{187, 197, 1, 601, -3, 197, 150},  // bottom turn, drawn past the limit
                      FrameCase{188, 198, 1, 598, -3, 198, 149},
                      FrameCase{260, 270, -1, 382, -3, 270, 95},  // right turn at exactly the limit
                      FrameCase{261, 269, -1, 379, -3, 269, 94},
                      FrameCase{388, 142, -1, -2, 3, 142, -1},  // top turn: -2 is row -1, not 0
                      FrameCase{389, 141, -1, 1, 3, 141, 0},
                      FrameCase{530, 0, 1, 424, 3, 0, 106},  // left turn at exactly 0
                      FrameCase{531, 1, 1, 427, 3, 1, 106}),
    [](const auto& info) { return "Frame" + std::to_string(info.param.frame); });

// Cells whose source lies beyond a side edge, or wraps modulo 65536 past
// the top or bottom, show exactly the ShadowFrame byte the offset names.
TEST_F(LensFixture, SourcesCarryAcrossSidesAndWrapAroundThePicture) {
    struct Case {
        const char* what;
        int16_t x, top;
        int r, c;
        int source_row, source_column;
    };
    const Case cases[] = {
        {"left edge: column 311 of the row above", 0, 50, 24, 1, 73, 311},
        {"right edge: column 7 of the row below", 270, 50, 24, 47, 75, 7},
        {"before the start: the last rows", 142, -1, 3, 13, 191, 83},
        {"past 65535: the first rows", 100, 150, 45, 35, 6, 207},
    };
    const uint8_t MARK = 0xA5;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        uint16_t source = uint16_t(k.source_row * 320 + k.source_column);
        set_shadow(source, MARK);
        fill_screen(0);
        draw_lens(machine_.pc, machine_.canvas, k.x, k.top);
        EXPECT_EQ(screen()[(k.top + k.r) * 320 + k.x + k.c], MARK);
        set_shadow(source, 0);
    }
    EXPECT_EQ(machine_.pc.stray_accesses(), 0u);
}

// Cells whose source lies in 64000..65535 have no picture pixel behind them
// and show the plain picture beneath them instead.
TEST_F(LensFixture, SourcePastTheShadowFrameShowsThePictureBeneath) {
    fill_pattern();
    fill_screen(0xFF);
    // Window at column 100, top row -1: cell (4, 24) lies on screen row 3,
    // its entry -1600 points 516 bytes before the picture (offset 65020).
    ASSERT_EQ(entry(4, 24), -1600);
    draw_lens(machine_.pc, machine_.canvas, 100, -1);
    int shown = 0;
    for (int r = 1; r < LENS_ROWS; ++r) {
        for (int c = 0; c < LENS_COLUMNS; ++c) {
            uint16_t d = uint16_t((r - 1) * 320 + 100 + c);
            uint16_t s = uint16_t(d + entry(r, c));
            if (s < SCREEN_BYTES) continue;
            EXPECT_EQ(screen()[d], shadow()[d]) << r << ", " << c;
            ++shown;
        }
    }
    EXPECT_GT(shown, 0);
    EXPECT_EQ(screen()[3 * 320 + 124], shadow()[3 * 320 + 124]);
    EXPECT_EQ(machine_.pc.stray_accesses(), 0u);
}

TEST_F(LensFixture, MovingWindowLeavesNoTrace) {
    struct Move {
        const char* what;
        int16_t dx, dtop;
    };
    const Move moves[] = {{"right", 1, 0}, {"left", -1, 0}, {"down", 0, 1}, {"up", 0, -1}, {"diagonal", 1, -1}};
    fill_pattern();
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        copy_shadow_to_screen();
        draw_lens(machine_.pc, machine_.canvas, 120, 70);
        ASSERT_FALSE(no_trace_outside(0, 200 + 1));  // the disc changed the picture
        draw_lens(machine_.pc, machine_.canvas, int16_t(120 + m.dx), int16_t(70 + m.dtop));
        EXPECT_TRUE(no_trace_outside(120 + m.dx, 70 + m.dtop));
    }
}

// The two motions repeat after 540 and 402 frames, the bounce as a whole
// after 36180: every position the lens ever takes is drawn on the way.
TEST_F(LensFixture, FullCycleStaysInsideTheShadowFrameAndLeavesNoTrace) {
    fill_pattern();
    copy_shadow_to_screen();
    Lens lens;
    for (int frame = 1; frame <= 36180; ++frame) {
        lens_step(machine_.pc, lens, machine_.canvas);
        ASSERT_TRUE(no_trace_outside(lens.lens_x, lens.lens_y >> 2)) << "frame " << frame;
        ASSERT_GE(lens.lens_x, 0);
        ASSERT_LE(lens.lens_x, 270);
        ASSERT_GE(lens.lens_y, -2);
        ASSERT_LE(lens.lens_y, 601);
    }
    EXPECT_EQ(machine_.pc.stray_accesses(), 0u);
    Lens fresh;
    EXPECT_EQ(lens.lens_x, fresh.lens_x);
    EXPECT_EQ(lens.lens_x_step, fresh.lens_x_step);
    EXPECT_EQ(lens.lens_y, fresh.lens_y);
    EXPECT_EQ(lens.lens_y_step, fresh.lens_y_step);
}

TEST(LensInTheIntro, MovesOneStepPerFrame) {
    Pc pc;
    auto intro = std::make_unique<Intro>();
    EscAtFrame esc(6);
    pc.set_observer(&esc);
    intro_main(pc, *intro);
    EXPECT_EQ(pc.frames_done(), 6u);
    EXPECT_EQ(intro->lens.lens_x, 16);
    EXPECT_EQ(intro->lens.lens_y, 58);
    EXPECT_EQ(pc.stray_accesses(), 0u);
}

}  // namespace
}  // namespace mirax
