// The text writer's and the melt's work per frame on the virtual PC: one
// glyph draw (112 bit tests), and one sweep step (1896 ShadowFrame reads).
#include <benchmark/benchmark.h>

#include "intro/assets/ad_text.h"
#include "intro/effects/page_melt.h"
#include "intro/effects/text_writer.h"
#include "tests/shadow_frame_machine.h"

namespace {

using namespace mirax;

// "W", one of the glyphs with the most set pixels.
void BM_DrawGlyph(benchmark::State& state) {
    ShadowFrameMachine b;
    for (auto _ : state) {
        draw_glyph(b.pc, b.glyphs, b.canvas, 'W', 70, 64 * SCREEN_WIDTH + 100);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawGlyph);

// A sweep step through rows full of text greys, the most it ever writes.
void BM_MeltSweepStep(benchmark::State& state) {
    ShadowFrameMachine b;
    for (auto _ : state) {
        state.PauseTiming();
        for (uint16_t y = 84; y < 90; ++y)
            for (uint16_t x = 2; x <= 317; ++x) plot(b.pc, b.canvas, uint16_t(y * SCREEN_WIDTH + x), 66);
        PageMelt melt;
        melt.melt_flag = 1;
        melt.melt_counter = 99;  // the next step sweeps rows 84..89
        state.ResumeTiming();
        melt_step(b.pc, melt, b.canvas);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MeltSweepStep);

// A whole pass of the shipped text with its eight melts, frame by frame.
void BM_TextPass(benchmark::State& state) {
    ShadowFrameMachine b;
    for (auto _ : state) {
        TextWriter writer;
        PageMelt melt;
        for (uint32_t frame = 0; frame < AD_TEXT_PASS_FRAMES; ++frame) {
            type_or_melt(b.pc, writer, b.glyphs, b.canvas, melt);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * AD_TEXT_PASS_FRAMES);
}
BENCHMARK(BM_TextPass);

}  // namespace
