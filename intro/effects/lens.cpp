#include "intro/effects/lens.h"

namespace mirax {

namespace {

constexpr int16_t LENS_X_SPEED = 1;  // columns per frame
constexpr int16_t LENS_Y_SPEED = 3;  // quarter rows per frame

// The row of cells at screen offset `row_origin` whose sources all lie in
// the ShadowFrame without wrapping: one table read, one addition, one read
// and one write per cell, as one block operation of the machine.
void draw_plain_row(Pc& pc, const Canvas& canvas, const int16_t* entries, uint16_t row_origin) {
    mem_gather(pc, VIDEO_SEGMENT, canvas.shadow_segment, row_origin, entries, LENS_COLUMNS);
}

// A row near the top or bottom of the picture, where a source offset can
// wrap modulo 65536 or land past the ShadowFrame's end. A wrapped source
// below 64000 shows that ShadowFrame byte. A source in 64000..65535 has no
// picture pixel behind it; such a cell shows the ShadowFrame byte at its own
// position, the plain picture beneath it, as a cell outside the disc does.
void draw_edge_row(Pc& pc, const Canvas& canvas, const int16_t* entries, uint16_t row_origin) {
    mem_gather_clamped(pc, VIDEO_SEGMENT, canvas.shadow_segment, row_origin, entries, LENS_COLUMNS, SCREEN_BYTES);
}

// One coordinate of the bounce: a new position at or above `limit` turns
// the motion back, one at or below 0 turns it forward (signed comparisons).
// The position itself is never clamped, so it overshoots by one step.
void bounce(int16_t& position, int16_t& step, int16_t limit, int16_t speed) {
    int16_t next = int16_t(position + step);
    if (next >= limit) {
        step = int16_t(-speed);
    } else if (next <= 0) {
        step = speed;
    }
    position = next;
}

}  // namespace

void lens_step(Pc& pc, Lens& lens, const Canvas& canvas) {
    bounce(lens.lens_x, lens.lens_x_step, LENS_X_LIMIT, LENS_X_SPEED);
    bounce(lens.lens_y, lens.lens_y_step, LENS_Y_LIMIT, LENS_Y_SPEED);
    // Arithmetic shift: quarter row -2 is screen row -1.
    draw_lens(pc, canvas, lens.lens_x, int16_t(lens.lens_y >> 2));
}

void draw_lens(Pc& pc, const Canvas& canvas, int16_t x, int16_t top) {
    // 16-bit offsets throughout: top -1 starts at 65216 + x. A source column
    // beyond a side edge continues on the neighbouring row.
    uint16_t row_origin = uint16_t(top * int16_t(SCREEN_WIDTH) + x);
    for (int16_t r = 0; r < LENS_ROWS; ++r, row_origin = uint16_t(row_origin + SCREEN_WIDTH)) {
        // Screen row -1 or 200: an all-zero table row with nothing visible.
        if (row_origin >= SCREEN_BYTES) continue;
        const LensRowReach& reach = LENS_TABLE.row_reach[r];
        int32_t least = int32_t(row_origin) + reach.least;
        int32_t greatest = int32_t(row_origin) + (LENS_COLUMNS - 1) + reach.greatest;
        if (least >= 0 && greatest < int32_t(SCREEN_BYTES)) {
            draw_plain_row(pc, canvas, LENS_TABLE.entries[r], row_origin);
        } else {
            draw_edge_row(pc, canvas, LENS_TABLE.entries[r], row_origin);
        }
    }
}

}  // namespace mirax
