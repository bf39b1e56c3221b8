// The cost of the capture's WAV for one pass of the tune against the bare
// emulator: mirax-capture --wav (the whole program: the intro on the
// virtual PC, the write log, the render and the file) and the same register
// writes rendered straight into the same emulator, measured in one run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frontend/opl_chip.h"
#include "frontend/opl_render.h"
#include "intro/core/intro.h"
#include "intro/core/services.h"
#include "pc/virtual_pc.h"

namespace mirax {
namespace {

constexpr uint32_t PASS_FRAMES = 4096;

class Recorder : public PcObserver {
public:
    void on_retrace(Pc& pc, uint32_t frames_done) override {
        if (frames_done + 1 >= PASS_FRAMES) pc.key_byte(ESC_MAKE_CODE);
    }
    void on_opl_write(uint32_t frame, uint8_t reg, uint8_t value) override { writes.push_back({frame, reg, value}); }
    std::vector<OplWrite> writes;
};

double cpu_seconds(const rusage& r) {
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + 1e-6 * double(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
}

// CPU time of one run of mirax-capture, from its exit accounting.
double capture_cpu_seconds(const std::string& wav) {
    pid_t child = fork();
    if (child == 0) {
        execl(MIRAX_CAPTURE_PATH, MIRAX_CAPTURE_PATH, "--frames", "4096", "--wav", wav.c_str(), (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return cpu_seconds(usage);
}

double direct_cpu_seconds(const std::vector<OplWrite>& writes) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    auto chip = make_opl_chip(DEFAULT_OPL_EMULATOR, OPL_NATIVE_RATE_HZ);
    int64_t sum = 0;
    render_opl_writes(*chip, writes, PASS_FRAMES + 1, OPL_NATIVE_RATE_HZ, [&](const int16_t* s, size_t n) {
        sum += s[n - 1];
        return true;
    });
    benchmark::DoNotOptimize(sum);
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
    std::string wav = (std::filesystem::temp_directory_path() / ("mirax-bench-" + std::to_string(getpid()) + ".wav")).string();
    double capture_total = 0;
    double direct_total = 0;
    for (auto _ : state) {
        double capture = capture_cpu_seconds(wav);
        if (capture < 0) {
            state.SkipWithError("mirax-capture failed");
            break;
        }
        double direct = direct_cpu_seconds(recorder.writes);
        capture_total += capture;
        direct_total += direct;
        state.SetIterationTime(capture);
    }
    std::filesystem::remove(wav);
    double pass_seconds = double(PASS_FRAMES) * 800 * 449 / 25175000;
    double n = double(state.iterations());
    state.counters["capture_cpu_s"] = capture_total / n;
    state.counters["emulator_cpu_s"] = direct_total / n;
    state.counters["overhead_pct"] = 100.0 * (capture_total - direct_total) / direct_total;
    state.counters["realtime_factor"] = pass_seconds * n / capture_total;
}
BENCHMARK(BM_CaptureWavAgainstBareEmulator)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace mirax
