// The cost of the capture's WAV for one pass of the tune against the bare
// emulator: mirax-capture --wav (the whole program: the intro on the
// virtual PC, the write log, the render and the file) and the same register
// writes rendered straight into the same emulator, measured in one run.
#include <adplug/nemuopl.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "intro/core/services.h"
#include "intro/intro.h"
#include "pc/virtual_pc.h"
#include "sound/sound_timing.h"
#include "sound/sound_timing.h"

namespace mirax {
namespace {

constexpr uint32_t PASS_FRAMES = 4096;

class Recorder : public PcObserver {
public:
    void on_retrace(Pc& pc, uint32_t frames_done) override {
        if (frames_done + 1 >= PASS_FRAMES) pc.key_byte(ESC_MAKE_CODE);
    }
    void on_opl_write(uint32_t frame, uint8_t reg, uint8_t value) override { writes.push_back({frame, reg, value}); }
    std::vector<OplFrameWrite> writes;
};

double cpu_seconds(const rusage& r) {
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + 1e-6 * double(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
}

// CPU time of one run of mirax-capture for one pass, from its exit
// accounting; without a WAV path it only runs the intro.
double capture_cpu_seconds(const std::string& wav) {
    pid_t child = fork();
    if (child == 0) {
        if (wav.empty()) {
            execl(MIRAX_CAPTURE_PATH, MIRAX_CAPTURE_PATH, "--frames", "4096", (char*)nullptr);
        } else {
            execl(MIRAX_CAPTURE_PATH, MIRAX_CAPTURE_PATH, "--frames", "4096", "--wav", wav.c_str(), (char*)nullptr);
        }
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return cpu_seconds(usage);
}

// The bare emulator: AdPlug's Nuked OPL3 fed the writes at their samples,
// its stereo output thrown away.
double direct_cpu_seconds(const std::vector<OplFrameWrite>& writes) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    CNemuopl opl(OPL_NATIVE_RATE_HZ);
    std::vector<short> buffer(2 * 4096);
    uint64_t position = 0;
    auto render_until = [&](uint64_t sample) {
        while (position < sample) {
            int n = int(std::min<uint64_t>(sample - position, 4096));
            opl.update(buffer.data(), n);
            benchmark::DoNotOptimize(buffer.data());
            position += uint64_t(n);
        }
    };
    for (const OplFrameWrite& w : writes) {
        if (w.frame > PASS_FRAMES) break;
        render_until(sample_of_frame(w.frame, OPL_NATIVE_RATE_HZ));
        opl.write(w.reg, w.value);
    }
    render_until(sample_of_frame(PASS_FRAMES + 1, OPL_NATIVE_RATE_HZ));
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    return cpu_seconds(after) - cpu_seconds(before);
}

void BM_CaptureWavAgainstBareEmulator(benchmark::State& state) {
    Pc pc;
    auto intro = std::make_unique<Intro>();
    Recorder recorder;
    pc.set_observer(&recorder);
    intro_main(pc, *intro);
    std::string wav =
        (std::filesystem::temp_directory_path() / ("mirax-bench-" + std::to_string(getpid()) + ".wav")).string();
    // The least time of each over the iterations: other work on the machine
    // only ever adds to a measurement.
    double capture_least = 1e9;
    double direct_least = 1e9;
    double intro_least = 1e9;
    for (auto _ : state) {
        double capture = capture_cpu_seconds(wav);
        if (capture < 0) {
            state.SkipWithError("mirax-capture failed");
            break;
        }
        double direct = direct_cpu_seconds(recorder.writes);
        intro_least = std::min(intro_least, capture_cpu_seconds(""));
        capture_least = std::min(capture_least, capture);
        direct_least = std::min(direct_least, direct);
        state.SetIterationTime(capture);
    }
    std::filesystem::remove(wav);
    double pass_seconds = double(PASS_FRAMES) * FRAME_RATE_DENOMINATOR / FRAME_RATE_NUMERATOR;
    state.counters["capture_cpu_s"] = capture_least;
    state.counters["emulator_cpu_s"] = direct_least;
    // The part of the overhead that is the intro itself on the virtual PC.
    state.counters["intro_only_cpu_s"] = intro_least;
    state.counters["overhead_pct"] = 100.0 * (capture_least - direct_least) / direct_least;
    state.counters["realtime_factor"] = pass_seconds / capture_least;
}
BENCHMARK(BM_CaptureWavAgainstBareEmulator)->UseManualTime()->Iterations(7)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace mirax
