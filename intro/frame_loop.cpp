/*
 * Paces the effects by the retrace and passes one palette buffer between them.
 */
#include "intro/intro.h"

#include "intro/core/services.h"

namespace mirax {

namespace {
constexpr uint16_t PALETTE_BYTES_PER_FRAME = 255;  // colours 0..84
}

void run_frames(Pc& pc, Intro& intro) {
    for (;;) {
        wait_retrace(pc);
        // Uploading comes before animate_grid rewrites the buffer, so its new colours reach the
        // screen one pass later.
        upload_palette(pc, intro.palette, PALETTE_BYTES_PER_FRAME);
        lens_step(pc, intro.lens, intro.canvas);
        type_or_melt(pc, intro.text, intro.glyphs, intro.canvas, intro.melt);
        animate_grid(intro.grid, intro.palette);
        sequencer_tick(intro.sequencer, pc, intro.palette);
        if (read_key_port(pc) == ESC_MAKE_CODE) return;
    }
}

}  // namespace mirax
