/*
 * Turns a byte stream into typed text over a repeating five-call cycle. text_step counts through
 * the slots; on wrapping to 0 it has fetch_glyph consume bytes until a glyph or an end marker
 * stops it, then draws slot 0. Slot 4 comes last, so a new glyph first shows four calls after its
 * fetch.
 */
#include "intro/effects/text_writer.h"

namespace mirax {

namespace {

void pen_home(TextWriter& writer) {
    writer.pen_x = PEN_HOME_X;
    writer.pen_y = PEN_HOME_Y;
}

uint8_t next_byte(TextWriter& writer) {
    ++writer.text_index;
    return writer.text[writer.text_index];
}

// The trail moves one slot down, each glyph a colour step darker; the new
// glyph enters at the top in the brightest colour.
void enter_glyph(TextWriter& writer, uint8_t code) {
    // Ascending order reads each slot before overwriting it. A glyph entered at 70 is redrawn at
    // 69, 68, 67 and finally 66.
    for (uint8_t i = 0; i + 1 < GLYPH_SLOTS; ++i) {
        writer.slots[i].code = writer.slots[i + 1].code;
        writer.slots[i].offset = writer.slots[i + 1].offset;
        writer.slots[i].colour = static_cast<uint8_t>(writer.slots[i + 1].colour - 1);
    }
    GlyphSlot& newest = writer.slots[GLYPH_SLOTS - 1];
    newest.code = code;
    newest.colour = NEW_GLYPH_COLOUR;
    // The sum wraps modulo 65536: pen_x -1 at pen_y 50 gives 16000 + 65535, stored as 15999.
    newest.offset = static_cast<uint16_t>(writer.pen_y * SCREEN_WIDTH + static_cast<uint16_t>(writer.pen_x));
    writer.pen_x = static_cast<int16_t>(writer.pen_x + GLYPH_ADVANCE);
}

}  // namespace

void fetch_glyph(TextWriter& writer, PageMelt& melt) {
    for (;;) {
        const uint8_t byte = next_byte(writer);
        switch (byte) {
        case END_OF_TEXT:
            writer.text_index = 0;
            pen_home(writer);
            return;
        case LINE_BREAK:
            writer.pen_y = static_cast<uint16_t>(writer.pen_y + LINE_HEIGHT);
            // The start column, whatever its value: never a control byte.
            writer.pen_x = static_cast<int8_t>(next_byte(writer));
            break;
        case SKIP_CELL: writer.pen_x = static_cast<int16_t>(writer.pen_x + GLYPH_ADVANCE); break;
        case END_OF_PAGE:
            // text_step still draws slot 0 after this return, so the finished page's glyphs must
            // leave the trail first. text_index stays, so typing resumes at the following byte.
            for (GlyphSlot& slot : writer.slots) slot = GlyphSlot{0, 0, 0};
            start_melt(melt);
            pen_home(writer);
            return;
        default: enter_glyph(writer, byte); return;
        }
    }
}

void text_step(Pc& pc, TextWriter& writer, const GlyphRenderer& renderer, const Canvas& canvas, PageMelt& melt) {
    ++writer.slot_number;
    if (writer.slot_number == GLYPH_SLOTS) {
        writer.slot_number = 0;
        fetch_glyph(writer, melt);
    }
    const GlyphSlot& slot = writer.slots[writer.slot_number];
    draw_glyph(pc, renderer, canvas, slot.code, slot.colour, slot.offset);
}

}  // namespace mirax
