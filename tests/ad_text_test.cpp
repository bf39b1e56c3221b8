// The shipped advertisement: its layout figures, read from the block, and
// one whole pass typed and melted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "intro/assets/ad_text.h"
#include "intro/effects/scene.h"
#include "tests/shadow_frame_machine.h"

namespace mirax {
namespace {

// One text line as the block encodes it: a signed start column, so the byte 0xFF reads as -1, then
// the raw characters with '~' left in.
struct Line {
    int8_t x_start = 0;
    std::string content;
};

struct Page {
    std::vector<Line> lines;
};

// Splits the block into pages and lines; fails the test on a malformed one.
std::vector<Page> read_pages() {
    // Parsing starts at byte 2 because bytes 0 and 1 are a line break and start column of their
    // own, with another line break right behind them. Counting them as a line would add an empty
    // one to page 1.
    std::vector<Page> pages;
    uint32_t i = 2;
    while (i < AD_TEXT_BYTES && AD_TEXT[i] != END_OF_TEXT) {
        Page page;
        while (AD_TEXT[i] == LINE_BREAK) {
            Line line;
            line.x_start = static_cast<int8_t>(AD_TEXT[i + 1]);
            i += 2;
            // A line has no length field; it runs until the next control byte, which stays unread
            // so that the loops outside can tell a further line from the end of the page.
            while (AD_TEXT[i] != LINE_BREAK && AD_TEXT[i] != END_OF_PAGE && AD_TEXT[i] != END_OF_TEXT)
                line.content += static_cast<char>(AD_TEXT[i++]);
            page.lines.push_back(line);
        }
        EXPECT_EQ(AD_TEXT[i], END_OF_PAGE) << "at byte " << i;
        // Stopping here leaves i on the unexpected byte, so the position check after the loop
        // reports it too.
        if (AD_TEXT[i] != END_OF_PAGE) break;
        ++i;
        pages.push_back(page);
    }
    // The end marker must be the block's last byte, so no text lies behind it unread.
    EXPECT_EQ(i, AD_TEXT_BYTES - 1u);
    return pages;
}

bool blank(char c) { return c == ' ' || c == '~'; }

TEST(AdText, BlockFraming) {
    EXPECT_EQ(AD_TEXT_BYTES, 1426);
    EXPECT_EQ(AD_TEXT[0], LINE_BREAK);
    EXPECT_EQ(AD_TEXT[1], 0xFF);
    EXPECT_EQ(AD_TEXT[2], LINE_BREAK);
    EXPECT_EQ(AD_TEXT[1424], END_OF_PAGE);
    EXPECT_EQ(AD_TEXT[1425], END_OF_TEXT);
}

TEST(AdText, PagesLinesAndCharacters) {
    const std::vector<Page> pages = read_pages();
    std::vector<int> lines_per_page;
    int at_minus_one = 0, at_three = 0, empty = 0, pauses = 0, widest_from_three = 0;
    int letters = 0, digits = 0, punctuation = 0, spaces = 0, skips = 0, others = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        lines_per_page.push_back(static_cast<int>(pages[p].lines.size()));
        for (const Line& line : pages[p].lines) {
            at_minus_one += line.x_start == -1;
            at_three += line.x_start == 3;
            if (line.content.empty()) {
                ++empty;
            } else if (std::all_of(line.content.begin(), line.content.end(), blank)) {
                ++pauses;
            }
            // A cell at x -1 would spill into the row above.
            if (line.x_start == -1 && !line.content.empty()) {
                EXPECT_TRUE(blank(line.content[0])) << line.content;
            }
            if (line.x_start == 3) {
                widest_from_three =
                    std::max(widest_from_three, static_cast<int>(line.content.find_last_not_of(" ~")) + 1);
            }
            for (const char c : line.content) {
                int& count = (c >= 'A' && c <= 'Z')       ? letters
                             : (c >= '0' && c <= '9')     ? digits
                             : std::strchr("!*,-./:?", c) ? punctuation
                             : c == ' '                   ? spaces
                             : c == '~'                   ? skips
                                                          : others;
                ++count;
            }
        }
        // Five to seven spaces close every page; on pages 3 and 5 they
        // make a line of their own.
        const std::string& last = pages[p].lines.back().content;
        const size_t text_end = last.find_last_not_of(' ');
        const size_t trailing = text_end == std::string::npos ? last.size() : last.size() - text_end - 1;
        EXPECT_GE(trailing, 5u) << "page " << p + 1;
        EXPECT_LE(trailing, 7u) << "page " << p + 1;
        EXPECT_EQ(text_end == std::string::npos, p == 2 || p == 4) << "page " << p + 1;
    }
    EXPECT_EQ(lines_per_page, (std::vector<int>{5, 5, 5, 5, 4, 4, 3, 5}));
    EXPECT_EQ(at_minus_one, 23);
    EXPECT_EQ(at_three, 13);
    EXPECT_EQ(empty, 3);
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(letters, 896);
    EXPECT_EQ(digits, 18);
    EXPECT_EQ(punctuation, 46);
    EXPECT_EQ(spaces, 245);
    EXPECT_EQ(skips, 138);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(widest_from_three, 45);
}

// Types and melts the shipped text on a plain grid through two fetches of
// byte 1, checking each page as it freezes and after it melts.
TEST(AdText, OnePassTypesEightPagesOnAndOffTheGrid) {
    ShadowFrameMachine bench;
    for (uint16_t y = 47; y <= 153; ++y)
        for (uint16_t x = 2; x <= 317; ++x) bench.put(x, y, grid_colour(x, y));
    std::vector<uint8_t> grid(bench.shadow(), bench.shadow() + SCREEN_BYTES);
    TextWriter writer;
    PageMelt melt;
    int left = 320, right = -1, top = 200, bottom = -1;
    int frame = 0, pass_start = 0, fetches = 0, pages = 0, melts = 0;
    while (frame < 20000) {
        ++frame;
        const uint8_t melting = melt.melt_flag;
        const uint8_t slot_before = writer.slot_number;
        type_or_melt(bench.pc, writer, bench.glyphs, bench.canvas, melt);
        if (melting == 0 && slot_before == 4) {
            ++fetches;
            if (writer.text_index == 1) {
                if (pass_start != 0) break;
                pass_start = frame;
                fetches = 1;
            }
        }
        if (melting == 0 && melt.melt_flag == 1) {
            ++pages;
            // Frozen: every drawn pixel in its final greys, inside the area
            // the melt restores.
            for (uint16_t y = 0; y < 200; ++y)
                for (uint16_t x = 0; x < 320; ++x) {
                    const uint8_t value = bench.shadow_at(x, y);
                    if (value == grid[y * SCREEN_WIDTH + x]) continue;
                    EXPECT_TRUE(value == 66 || value == 67) << "page " << pages << " (" << x << ", " << y << ")";
                    left = std::min<int>(left, x);
                    right = std::max<int>(right, x);
                    top = std::min<int>(top, y);
                    bottom = std::max<int>(bottom, y);
                }
        }
        if (melting == 1 && melt.melt_flag == 0) {
            ++melts;
            EXPECT_EQ(std::memcmp(bench.shadow(), grid.data(), SCREEN_BYTES), 0) << "after melt " << melts;
        }
    }
    EXPECT_EQ(frame - pass_start, AD_TEXT_PASS_FRAMES);
    EXPECT_EQ(fetches, 1215 + 1);  // the pass, and the next pass's first fetch
    EXPECT_EQ(pages, 8);
    EXPECT_EQ(melts, 8);
    EXPECT_EQ(left, 3);
    EXPECT_EQ(right, 315);
    EXPECT_EQ(top, 65);
    EXPECT_EQ(bottom, 133);
    EXPECT_EQ(std::memcmp(bench.shadow(), bench.screen(), SCREEN_BYTES), 0);
    EXPECT_EQ(bench.pc.stray_accesses(), 0u);
}

}  // namespace
}  // namespace mirax
