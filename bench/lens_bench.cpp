// draw_lens on the virtual PC: 2550 cells, one table read, one addition,
// one ShadowFrame read and one screen write each.
#include <benchmark/benchmark.h>

#include <memory>

#include "intro/effects/lens.h"
#include "tests/shadow_frame_machine.h"

namespace {

using namespace mirax;

struct LensBench : ShadowFrameMachine {
    LensBench() {
        for (uint32_t o = 0; o < SCREEN_BYTES; ++o) {
            mem_write(pc, canvas.shadow_segment, uint16_t(o), uint8_t(o * 7 + o / SCREEN_WIDTH));
        }
    }
};

// A window in the middle of the picture: every row takes the plain path.
void BM_DrawLensMiddle(benchmark::State& state) {
    LensBench b;
    for (auto _ : state) {
        draw_lens(b.pc, b.canvas, 135, 75);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * LENS_ROWS * LENS_COLUMNS);
}
BENCHMARK(BM_DrawLensMiddle);

// The window on row -1: the rows whose sources wrap or run past the end.
void BM_DrawLensTopEdge(benchmark::State& state) {
    LensBench b;
    for (auto _ : state) {
        draw_lens(b.pc, b.canvas, 142, -1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (LENS_ROWS - 1) * LENS_COLUMNS);
}
BENCHMARK(BM_DrawLensTopEdge);

// One frame's lens work as the frame loop does it, over the bounce.
void BM_LensStep(benchmark::State& state) {
    LensBench b;
    Lens lens;
    for (auto _ : state) {
        lens_step(b.pc, lens, b.canvas);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LensStep);

}  // namespace
