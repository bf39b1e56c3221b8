// The text writer and the glyph renderer, driven step by step.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "intro/effects/glyph_renderer.h"
#include "intro/effects/text_writer.h"
#include "tests/shadow_frame_machine.h"
#include "test_support.h"

namespace mirax {
namespace {

constexpr uint16_t at(int x, int y) { return static_cast<uint16_t>(y * SCREEN_WIDTH + x); }

// Counts the ShadowFrame pixels of `bench` that hold `colour`.
int count_colour(const ShadowFrameMachine& bench, uint8_t colour) {
    int count = 0;
    for (uint32_t i = 0; i < SCREEN_BYTES; ++i) count += bench.shadow()[i] == colour;
    return count;
}

int count_nonzero(const ShadowFrameMachine& bench) {
    int count = 0;
    for (uint32_t i = 0; i < SCREEN_BYTES; ++i) count += bench.shadow()[i] != 0;
    return count;
}

TEST(GlyphRenderer, ShadesEveryRunLighterExceptItsRightmostPixel) {
    ShadowFrameMachine bench;
    // "H" has two-pixel stems in columns 1-2 and 5-6 and a bar on rows 6-7.
    draw_glyph(bench.pc, bench.glyphs, bench.canvas, 'H', 70, at(100, 60));
    EXPECT_EQ(bench.shadow_at(101, 61), 71);
    EXPECT_EQ(bench.shadow_at(102, 61), 70);
    EXPECT_EQ(bench.shadow_at(103, 61), 0);  // clear bit: untouched
    EXPECT_EQ(bench.shadow_at(105, 61), 71);
    EXPECT_EQ(bench.shadow_at(106, 61), 70);
    for (int x = 101; x <= 105; ++x) EXPECT_EQ(bench.shadow_at(x, 66), 71) << x;
    EXPECT_EQ(bench.shadow_at(106, 66), 70);
    EXPECT_EQ(std::memcmp(bench.shadow(), bench.screen(), SCREEN_BYTES), 0);
}

TEST(GlyphRenderer, ColourPlusOneWrapsAndShadingIgnoresThePicture) {
    ShadowFrameMachine bench;
    bench.put(101, 61, 200);
    bench.put(102, 61, 200);
    draw_glyph(bench.pc, bench.glyphs, bench.canvas, 'H', 255, at(100, 60));
    EXPECT_EQ(bench.shadow_at(101, 61), 0);
    EXPECT_EQ(bench.shadow_at(102, 61), 255);
}

TEST(GlyphRenderer, ColumnSevenReadsTheNextGlyphsColumnZero) {
    // Column 7 of "T" lies over the next cell; "U" leaves its column 0
    // clear, so the pixel takes the base colour. A font whose next glyph
    // sets column 0 must light it instead, and the last glyph reads the
    // zero word closing the block.
    std::vector<uint8_t> font(FONT, FONT + FONT_BYTES);
    const int u_column0 = ('U' - 0x20) * GLYPH_BYTES;
    ShadowFrameMachine plain;
    draw_glyph(plain.pc, plain.glyphs, plain.canvas, 'T', 70, at(100, 60));
    EXPECT_EQ(plain.shadow_at(107, 61), 70);
    EXPECT_EQ(plain.shadow_at(106, 61), 71);
    font[u_column0] = 0xFF;
    font[u_column0 + 1] = 0xFF;
    ShadowFrameMachine lit;
    lit.glyphs.font_pointer = font.data();
    draw_glyph(lit.pc, lit.glyphs, lit.canvas, 'T', 70, at(100, 60));
    EXPECT_EQ(lit.shadow_at(107, 61), 71);

    // "Z" is the last glyph: its column 7 (set here) sees the closing word.
    const int z_column7 = ('Z' - 0x20) * GLYPH_BYTES + 14;
    font[z_column7] = 0x00;
    font[z_column7 + 1] = 0x40;  // row 1
    ShadowFrameMachine last;
    last.glyphs.font_pointer = font.data();
    draw_glyph(last.pc, last.glyphs, last.canvas, 'Z', 70, at(100, 60));
    EXPECT_EQ(last.shadow_at(107, 61), 70);
}

TEST(GlyphRenderer, LowerCaseDrawsAsCapitalsAndOtherCodesDrawNothing) {
    for (uint8_t letter = 'a'; letter <= 'z'; ++letter) {
        ShadowFrameMachine lower, upper;
        draw_glyph(lower.pc, lower.glyphs, lower.canvas, letter, 70, at(50, 70));
        draw_glyph(upper.pc, upper.glyphs, upper.canvas, static_cast<uint8_t>(letter - 0x20), 70, at(50, 70));
        EXPECT_EQ(std::memcmp(lower.shadow(), upper.shadow(), SCREEN_BYTES), 0) << letter;
        EXPECT_GT(count_nonzero(lower), 0) << letter;
    }
    ShadowFrameMachine bench;
    for (int code = 0; code < 256; ++code) {
        const bool in_font = (code >= 0x20 && code <= 0x5A) || (code >= 0x61 && code <= 0x7A);
        if (!in_font) draw_glyph(bench.pc, bench.glyphs, bench.canvas, static_cast<uint8_t>(code), 70, at(50, 70));
    }
    EXPECT_EQ(count_nonzero(bench), 0);
}

TEST(GlyphRenderer, DropsPixelsAtOrBeyondTheEndOfTheShadowFrame) {
    ShadowFrameMachine bench;
    draw_glyph(bench.pc, bench.glyphs, bench.canvas, 'H', 70, at(100, 195));  // rows 195..208
    EXPECT_EQ(bench.shadow_at(101, 199), 71);
    EXPECT_EQ(bench.pc.stray_accesses(), 0u);
    for (uint32_t i = SCREEN_BYTES; i < 65536; ++i) ASSERT_EQ(bench.screen()[i], 0) << i;
}

// A writer typing a block of the test's own.
struct Typing {
    ShadowFrameMachine bench;
    TextWriter writer;
    PageMelt melt;
    explicit Typing(const std::vector<uint8_t>& text) : block(text) { writer.text = block.data(); }
    void steps(int count) {
        for (int i = 0; i < count; ++i) text_step(bench.pc, writer, bench.glyphs, bench.canvas, melt);
    }
    std::vector<uint8_t> block;
};

TEST(TextWriter, GlyphFadesThroughTheTrailColours) {
    // Byte 1 breaks to pen y 64 and column 10; "H" is fetched in the fifth
    // call and redrawn in calls 9, 13, 17, 21 and 25, each time one step
    // darker, and nowhere in between.
    Typing typing({0x0D, 0x0D, 10, 'H', ' ', ' ', ' ', ' ', ' ', ' ', 0x7C, 0x00});
    struct Draw {
        int call;
        uint8_t base;
    };
    const Draw draws[] = {{9, 70}, {13, 69}, {17, 68}, {21, 67}, {25, 66}};
    int calls = 0;
    uint8_t lighter = 0, darker = 0;  // (11, 65) and (12, 65): one run of "H"
    for (const Draw& draw : draws) {
        typing.steps(draw.call - 1 - calls);
        EXPECT_EQ(typing.bench.shadow_at(11, 65), lighter) << "before call " << draw.call;
        EXPECT_EQ(typing.bench.shadow_at(12, 65), darker) << "before call " << draw.call;
        typing.steps(1);
        calls = draw.call;
        lighter = static_cast<uint8_t>(draw.base + 1);
        darker = draw.base;
        EXPECT_EQ(typing.bench.shadow_at(11, 65), lighter) << "call " << calls;
        EXPECT_EQ(typing.bench.shadow_at(12, 65), darker) << "call " << calls;
    }
    typing.steps(5);  // dropped from the trail: keeps its last colours
    for (const GlyphSlot& slot : typing.writer.slots) EXPECT_NE(slot.code, 'H');
    EXPECT_EQ(typing.bench.shadow_at(11, 65), 67);
    EXPECT_EQ(typing.bench.shadow_at(12, 65), 66);
}

TEST(TextWriter, FetchActsOnControlBytesAndRestartsAtByteOne) {
    // Byte 0 is never read; "Z" there would show up in the slots.
    Typing typing({'Z', 0x0D, 20, '~', '~', 'A', 'B', 0x00});
    fetch_glyph(typing.writer, typing.melt);
    EXPECT_EQ(typing.writer.slots[4].code, 'A');
    EXPECT_EQ(typing.writer.slots[4].colour, 70);
    EXPECT_EQ(typing.writer.slots[4].offset, at(34, 64));  // two skipped cells, no time
    EXPECT_EQ(typing.writer.text_index, 5);
    fetch_glyph(typing.writer, typing.melt);
    EXPECT_EQ(typing.writer.slots[4].offset, at(41, 64));
    EXPECT_EQ(typing.writer.slots[3].colour, 69);
    EXPECT_EQ(typing.writer.pen_x, 48);

    fetch_glyph(typing.writer, typing.melt);  // END_OF_TEXT: home, slots kept
    EXPECT_EQ(typing.writer.text_index, 0);
    EXPECT_EQ(typing.writer.pen_x, -1);
    EXPECT_EQ(typing.writer.pen_y, 50);
    EXPECT_EQ(typing.writer.slots[4].code, 'B');
    EXPECT_EQ(typing.melt.melt_flag, 0);

    fetch_glyph(typing.writer, typing.melt);  // byte 1 again
    EXPECT_EQ(typing.writer.text_index, 5);
    EXPECT_EQ(typing.writer.slots[4].code, 'A');
    EXPECT_EQ(typing.writer.slots[4].offset, at(34, 64));
    for (const GlyphSlot& slot : typing.writer.slots) EXPECT_NE(slot.code, 'Z');
}

TEST(TextWriter, StartColumnAfterLineBreakIsNeverAControlByte) {
    struct Case {
        uint8_t byte;
        int16_t column;
    };
    const Case cases[] = {{0x00, 0}, {0x0D, 13}, {0x7C, 124}, {0x7E, 126}, {0xFF, -1}, {0x80, -128}};
    for (const Case& c : cases) {
        Typing typing({0x0D, 0x0D, c.byte, 'A', 0x00});
        fetch_glyph(typing.writer, typing.melt);
        EXPECT_EQ(typing.writer.slots[4].code, 'A') << int(c.byte);
        EXPECT_EQ(typing.writer.slots[4].offset, static_cast<uint16_t>(at(0, 64) + c.column)) << int(c.byte);
        EXPECT_EQ(typing.writer.pen_x, c.column + 7) << int(c.byte);
        EXPECT_EQ(typing.melt.melt_flag, 0) << int(c.byte);
    }
}

TEST(TextWriter, EveryGlyphCodeTakesAFetchAndACellDrawnOrNot) {
    // Space, an empty glyph, a code past the font and a control-like 0FFh.
    Typing typing({0x0D, 0x0D, 10, ' ', '"', '[', 0xFF, 'a', 0x00});
    for (int fetch = 0; fetch < 5; ++fetch) fetch_glyph(typing.writer, typing.melt);
    EXPECT_EQ(typing.writer.slots[4].code, 'a');
    EXPECT_EQ(typing.writer.slots[4].offset, at(10 + 4 * 7, 64));
    typing.steps(5 * 6);
    // Only the lower-case letter drew, as a capital.
    ShadowFrameMachine capital;
    draw_glyph(capital.pc, capital.glyphs, capital.canvas, 'A', 66, at(38, 64));
    EXPECT_EQ(std::memcmp(typing.bench.shadow(), capital.shadow(), SCREEN_BYTES), 0);
}

TEST(TextWriter, EndOfPageEmptiesTheSlotsWhichThenDrawNothing) {
    Typing typing({0x0D, 0x0D, 10, 'H', ' ', ' ', ' ', ' ', 0x7C, 0x0D, 10, 'A', 'B', ' ', ' ', ' ', 0x00});
    typing.steps(30);  // the sixth fetch reads END_OF_PAGE
    EXPECT_EQ(typing.melt.melt_flag, 1);
    EXPECT_EQ(typing.melt.melt_counter, 0);
    EXPECT_EQ(typing.writer.pen_x, -1);
    EXPECT_EQ(typing.writer.pen_y, 50);
    EXPECT_EQ(typing.writer.slot_number, 0);
    for (const GlyphSlot& slot : typing.writer.slots) {
        EXPECT_EQ(slot.code, 0);
        EXPECT_EQ(slot.colour, 0);
        EXPECT_EQ(slot.offset, 0);
    }
    // The page froze with "H" in its final colours.
    const int h_pixels = count_colour(typing.bench, 66) + count_colour(typing.bench, 67);
    EXPECT_EQ(h_pixels, count_nonzero(typing.bench));

    typing.melt.melt_flag = 0;  // as after the melt
    typing.steps(10);
    EXPECT_EQ(typing.writer.slots[3].code, 'A');
    EXPECT_EQ(typing.writer.slots[4].code, 'B');
    EXPECT_EQ(typing.writer.slots[0].colour, 254);
    EXPECT_EQ(typing.writer.slots[1].colour, 254);
    EXPECT_EQ(typing.writer.slots[2].colour, 254);
    typing.steps(5);
    EXPECT_EQ(typing.writer.slots[0].code, 0);
    EXPECT_EQ(typing.writer.slots[0].colour, 253);
    EXPECT_EQ(typing.writer.slots[1].colour, 253);
    typing.steps(10);
    // Emptied slots hold code 0 at offset 0 and draw nothing: only the
    // three glyphs are on the picture.
    ShadowFrameMachine expected;
    draw_glyph(expected.pc, expected.glyphs, expected.canvas, 'H', 66, at(10, 64));
    draw_glyph(expected.pc, expected.glyphs, expected.canvas, 'A', 66, at(10, 64));
    draw_glyph(expected.pc, expected.glyphs, expected.canvas, 'B', 66, at(17, 64));
    int pixels = 0;
    for (uint32_t i = 0; i < SCREEN_BYTES; ++i) pixels += expected.shadow()[i] != 0;
    EXPECT_EQ(count_nonzero(typing.bench), pixels);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(typing.bench.shadow_at(x, y), 0);
}

TEST(TextWriter, RuleBreakingTextNeverWritesPastTheShadowFrame) {
    // Lines run down past row 200, and a column far to the right spills
    // over the row ends; offsets from 64000 on must be dropped.
    std::vector<uint8_t> text = {0x0D};
    for (int line = 0; line < 12; ++line) {
        text.insert(text.end(), {0x0D, 0x7F});
        for (int i = 0; i < 8; ++i) text.push_back('M');
    }
    text.insert(text.end(), {' ', ' ', ' ', ' ', 0x7C, 0x00});
    Typing typing(text);
    typing.steps(static_cast<int>(text.size()) * 5 + 20);
    EXPECT_EQ(typing.bench.pc.stray_accesses(), 0u);
    int past_end = 0;
    for (uint32_t i = SCREEN_BYTES; i < 65536; ++i) past_end += typing.bench.screen()[i] != 0;
    EXPECT_EQ(past_end, 0);
    EXPECT_GT(count_nonzero(typing.bench), 0);
}

// The first glyph of the shipped text, through the real start-up and frame
// loop: byte 1 takes the fifth frame's fetch, the tenth places the glyph,
// and it shows in the fourteenth frame.
class FirstGlyphWatch : public PcObserver {
public:
    explicit FirstGlyphWatch(const Intro& intro) : intro_(intro) {}
    void on_retrace(Pc& pc, uint32_t frames_done) override {
        if (frames_done + 1 >= 15) pc.key_byte(ESC_MAKE_CODE);
        if (frames_done == 0) return;
        const uint8_t* shadow = pc.segment_memory(intro_.canvas.shadow_segment);
        int text = 0, bright = 0;
        for (uint32_t i = 0; i < SCREEN_BYTES; ++i) {
            text += shadow[i] >= 66 && shadow[i] <= 71;
            bright += shadow[i] == 70 || shadow[i] == 71;
        }
        text_pixels[frames_done] = text;
        bright_pixels[frames_done] = bright;
        if (frames_done == 5) index_after_5 = intro_.text.text_index;
    }
    int text_pixels[16] = {};
    int bright_pixels[16] = {};
    uint16_t index_after_5 = 0;

private:
    const Intro& intro_;
};

TEST(TextWriter, ShippedTextShowsItsFirstGlyphInFrameFourteen) {
    Pc pc;
    auto intro = std::make_unique<Intro>();
    FirstGlyphWatch watch(*intro);
    pc.set_observer(&watch);
    intro_main(pc, *intro);
    EXPECT_EQ(watch.index_after_5, 1);
    EXPECT_EQ(watch.text_pixels[13], 0);
    EXPECT_GT(watch.text_pixels[14], 0);
    EXPECT_EQ(watch.bright_pixels[14], watch.text_pixels[14]);
}

}  // namespace
}  // namespace mirax
