#include "intro/intro.h"

#include "intro/assets/exit_screen.h"
#include "intro/assets/font.h"
#include "intro/core/services.h"
#include "intro/effects/scene.h"
#include "intro/music/fm_chip.h"

namespace mirax {

namespace {

// Text mode, the credits, the cursor below them, return code 0. Every way
// out of the intro ends here.
uint8_t show_exit_screen(Pc& pc) {
    set_video_mode(pc, VIDEO_MODE_TEXT);
    mem_copy_in(pc, TEXT_SEGMENT, 0, EXIT_SCREEN, EXIT_SCREEN_BYTES);
    set_cursor(pc, EXIT_CURSOR_ROW, 0);
    exit_program(pc, 0);
    return 0;
}

}  // namespace

uint8_t intro_main(Pc& pc, Intro& intro) {
    // The program's own segment and stack are set up by the platform's
    // entry code before this runs.
    if (!cpu_is_386(pc)) return show_exit_screen(pc);
    intro.glyphs.font_pointer = FONT;
    uint16_t shadow_segment = 0;
    if (!alloc_block(pc, SHADOW_FRAME_PARAGRAPHS, &shadow_segment)) return show_exit_screen(pc);
    intro.canvas.shadow_segment = shadow_segment;

    // Instruments into channels 0..7, each keyed off, waveform select on: what the tune needs.
    fm_reset(pc);
    // Again: the set-up is idempotent, so a write the card missed the first time is made good.
    fm_reset(pc);
    // A third run, so the start-up's 321 chip writes stay those every recording begins with.
    fm_reset(pc);
    set_irq_mask(pc, IRQ_MASK_RUNNING);
    set_video_mode(pc, VIDEO_MODE_13H);
    build_scene(pc, intro.canvas, intro.palette);
    run_frames(pc, intro);

    // Every line open; the mask found at start was never saved.
    set_irq_mask(pc, IRQ_MASK_ALL_OPEN);
    fm_reset(pc);  // keys channels 0..7 off
    free_block(pc, shadow_segment);
    return show_exit_screen(pc);
}

}  // namespace mirax
