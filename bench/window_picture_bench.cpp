// The window's software picture: one frame drawn into a 32-bit surface at
// the default window size and at a size that blends both ways.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "picture/letterbox_scale.h"

namespace {

void BM_WindowPicture(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    std::mt19937 random(7);
    std::vector<uint8_t> indices(320 * 200);
    for (uint8_t& i : indices) i = uint8_t(random() % 16);  // runs of few colours, as in the intro
    std::vector<uint32_t> colours(256);
    for (uint32_t& c : colours) c = random() & 0xFFFFFF;
    std::vector<uint32_t> surface(size_t(width) * size_t(height));
    mirax::LetterboxScaler scaler(320, 200);
    scaler.resize(width, height);
    for (auto _ : state) {
        scaler.draw(indices.data(), colours.data(), surface.data(), size_t(width));
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WindowPicture)->Args({960, 720})->Args({1000, 750})->Unit(benchmark::kMicrosecond);

}  // namespace
