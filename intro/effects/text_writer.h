// The text writer: types the advertisement one glyph every fifth frame with a
// five-glyph fading trail, and starts a melt at the end of each page.
#pragma once

#include <stdint.h>

#include "intro/assets/ad_text.h"
#include "intro/core/canvas.h"
#include "intro/effects/glyph_renderer.h"
#include "intro/effects/page_melt.h"

namespace mirax {

constexpr int16_t PEN_HOME_X = -1;
constexpr uint16_t PEN_HOME_Y = 50;
constexpr int16_t GLYPH_ADVANCE = 7;
constexpr uint16_t LINE_HEIGHT = 14;
constexpr uint8_t NEW_GLYPH_COLOUR = 70;
constexpr uint8_t GLYPH_SLOTS = 5;

struct GlyphSlot {
    uint8_t code = 0x20;
    uint8_t colour = 112;
    uint16_t offset = 0;
};

struct TextWriter {
    int16_t pen_x = PEN_HOME_X;
    uint16_t pen_y = PEN_HOME_Y;
    uint8_t slot_number = 0;
    uint16_t text_index = 0;        // the last byte read; byte 0 is never read
    GlyphSlot slots[GLYPH_SLOTS];   // the trail, oldest in slot 0
    const uint8_t* text = AD_TEXT;  // the block being typed
};

// Reads the text up to and including the next glyph code, END_OF_PAGE or
// END_OF_TEXT, and acts on every byte read.
void fetch_glyph(TextWriter& writer, PageMelt& melt);

// One frame of typing: every fifth call fetches, every call redraws one slot.
void text_step(Pc& pc, TextWriter& writer, const GlyphRenderer& renderer, const Canvas& canvas, PageMelt& melt);

// One frame of the text area: the melt step while a melt runs, otherwise a
// typing step; never both, so no glyph is typed onto a melting page.
inline void type_or_melt(Pc& pc, TextWriter& writer, const GlyphRenderer& renderer, const Canvas& canvas,
                         PageMelt& melt) {
    if (melt.melt_flag == 1) {
        melt_step(pc, melt, canvas);
    } else {
        text_step(pc, writer, renderer, canvas, melt);
    }
}

}  // namespace mirax
