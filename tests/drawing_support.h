// A virtual PC with a ShadowFrame and the font, for driving the drawing
// modules directly, one call at a time.
#pragma once

#include <stdint.h>

#include "intro/assets/font.h"
#include "intro/core/canvas.h"
#include "intro/core/services.h"
#include "intro/intro.h"
#include "pc/virtual_pc.h"

namespace mirax {

struct DrawingBench {
    Pc pc;
    Canvas canvas;
    GlyphRenderer glyphs;

    DrawingBench() {
        uint16_t segment = 0;
        alloc_block(pc, SHADOW_FRAME_PARAGRAPHS, &segment);
        canvas.pc = &pc;
        canvas.shadow_segment = segment;
        glyphs.font_pointer = FONT;
    }

    const uint8_t* shadow() const { return pc.segment_memory(canvas.shadow_segment); }
    const uint8_t* screen() const { return pc.video_memory(); }
    uint8_t shadow_at(uint16_t x, uint16_t y) const { return shadow()[y * SCREEN_WIDTH + x]; }
    uint8_t screen_at(uint16_t x, uint16_t y) const { return screen()[y * SCREEN_WIDTH + x]; }
    void put(uint16_t x, uint16_t y, uint8_t colour) {
        plot(canvas, static_cast<uint16_t>(y * SCREEN_WIDTH + x), colour);
    }
};

// One frame's choice of the frame loop: the melt while it runs, else typing.
inline void text_or_melt(TextWriter& writer, PageMelt& melt, const DrawingBench& bench) {
    if (melt.melt_flag == 1) {
        melt_step(melt, bench.canvas);
    } else {
        text_step(writer, bench.glyphs, bench.canvas, melt);
    }
}

}  // namespace mirax
