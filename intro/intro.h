// The whole intro's state: every module's counters and tables at their
// load-time values. One object is one fresh run of the intro.
#pragma once

#include <stdint.h>

#include "intro/assets/initial_palette.h"
#include "intro/core/canvas.h"
#include "intro/core/palette_buffer.h"
#include "intro/core/platform.h"
#include "intro/effects/glyph_renderer.h"
#include "intro/effects/grid.h"
#include "intro/effects/lens.h"
#include "intro/effects/page_melt.h"
#include "intro/effects/text_writer.h"
#include "intro/music/sequencer.h"

namespace mirax {

constexpr uint16_t SHADOW_FRAME_PARAGRAPHS = 0x0FA0;  // 64000 bytes
constexpr uint8_t IRQ_MASK_RUNNING = 0x7A;            // IRQ1 and IRQ3..6 masked
constexpr uint8_t IRQ_MASK_ALL_OPEN = 0x00;
constexpr uint8_t EXIT_CURSOR_ROW = 22;

struct Intro {
    PaletteBuffer palette = INITIAL_PALETTE;
    Canvas canvas;  // its shadow segment is set at start-up
    GlyphRenderer glyphs;
    GridAnimator grid;
    Lens lens;
    TextWriter text;
    PageMelt melt;
    Sequencer sequencer;
};

// The program entry: start-up, frames until Esc, shutdown, exit screen.
// Returns the return code after handing it to exit_program.
uint8_t intro_main(Pc& pc, Intro& intro);

// One frame per vertical retrace until the keyboard port reads Esc.
void run_frames(Pc& pc, Intro& intro);

}  // namespace mirax
