// Cost of the grid animation per frame and of drawing the static scene once.
#include <benchmark/benchmark.h>

#include "intro/assets/initial_palette.h"
#include "intro/effects/grid.h"
#include "intro/effects/scene.h"
#include "tests/shadow_frame_machine.h"

namespace {

using namespace mirax;

// One frame of the grid: two phase steps and 192 palette bytes.
void BM_AnimateGrid(benchmark::State& state) {
    GridAnimator grid;
    PaletteBuffer palette = INITIAL_PALETTE;
    for (auto _ : state) {
        animate_grid(grid, palette);
        benchmark::DoNotOptimize(palette.bytes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AnimateGrid);

// The whole scene on the virtual PC: 2 x 64000 pixel writes and two DAC loads.
void BM_BuildScene(benchmark::State& state) {
    ShadowFrameMachine machine;
    PaletteBuffer palette = INITIAL_PALETTE;
    for (auto _ : state) {
        build_scene(machine.pc, machine.canvas, palette);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildScene)->Unit(benchmark::kMicrosecond);

}  // namespace
