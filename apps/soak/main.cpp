// mirax-soak: runs the intro on the virtual PC for a very long time and
// checks, while it runs, that nothing drifts:
//   - at the end of every melt the ShadowFrame is again, byte for byte, the
//     picture build_scene drew before the first frame;
//   - the text (with the melts), the grid, the tune and the lens repeat with
//     their periods: each module's state at frame f + period equals its
//     state at frame f, compared at every multiple of the period from the
//     second one on (the first period starts from the load-time values,
//     which a module need not take again);
//   - the resident memory of the process stays flat;
//   - the intro shuts down cleanly at the end, with no stray memory access.
// Not part of the tests: a full run takes minutes to hours.
#include <errno.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/standard_output.h"
#include "intro/assets/ad_text.h"
#include "intro/core/services.h"
#include "intro/intro.h"
#include "pc/virtual_pc.h"

namespace {

using namespace mirax;

constexpr uint32_t TEXT_PERIOD_FRAMES = AD_TEXT_PASS_FRAMES;
constexpr uint32_t GRID_PERIOD_FRAMES = 1024;
constexpr uint32_t TUNE_PERIOD_FRAMES = 4096;
constexpr uint32_t LENS_PERIOD_FRAMES = 36180;
constexpr long RSS_SLACK_KIB = 1024;  // allocator noise, not a leak
constexpr uint16_t GRID_PHASE_MASK = 0x03FF;
constexpr uint16_t GRID_COLOUR_BYTES_FIRST = 3;  // colours 1..64
constexpr uint16_t GRID_COLOUR_BYTES = 192;
constexpr uint16_t FLASH_COLOUR_BYTES_FIRST = FLASH_FIRST_COLOUR * 3;
constexpr uint16_t FLASH_COLOUR_BYTES = 24;

long resident_kib() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return -1;
    long pages_total = 0, pages_resident = 0;
    const int n = std::fscanf(f, "%ld %ld", &pages_total, &pages_resident);
    std::fclose(f);
    return n == 2 ? pages_resident * 4 : -1;
}

void append_range(std::vector<uint8_t>& out, const void* first, size_t count) {
    const size_t at = out.size();
    out.resize(at + count);
    std::memcpy(out.data() + at, first, count);
}

template <typename T>
void append_bytes(std::vector<uint8_t>& out, const T& object) {
    append_range(out, &object, sizeof object);
}

// One module's state, taken at every multiple of its period.
struct PeriodCheck {
    const char* name;
    uint32_t period;
    void (*take)(const Intro&, const Pc&, std::vector<uint8_t>&);
    std::vector<uint8_t> last;
    std::vector<uint8_t> now;  // kept, so that the steady state allocates nothing
    uint64_t compared = 0;
};

void text_state(const Intro& intro, const Pc&, std::vector<uint8_t>& s) {
    s.clear();
    append_bytes(s, intro.text);
    append_bytes(s, intro.melt);
}

// The phases count on in 16 bits, of which only the low 10 are used.
void grid_state(const Intro& intro, const Pc&, std::vector<uint8_t>& s) {
    s.clear();
    GridAnimator grid = intro.grid;
    grid.vertical_phase &= GRID_PHASE_MASK;
    grid.horizontal_phase &= GRID_PHASE_MASK;
    append_bytes(s, grid);
    append_range(s, intro.palette.bytes + GRID_COLOUR_BYTES_FIRST, GRID_COLOUR_BYTES);
}

void tune_state(const Intro& intro, const Pc& pc, std::vector<uint8_t>& s) {
    s.clear();
    append_bytes(s, intro.sequencer);
    append_range(s, intro.palette.bytes + FLASH_COLOUR_BYTES_FIRST, FLASH_COLOUR_BYTES);
    append_bytes(s, pc.opl_registers());
}

void lens_state(const Intro& intro, const Pc&, std::vector<uint8_t>& s) {
    s.clear();
    append_bytes(s, intro.lens);
}

class SoakWatch : public PcObserver {
public:
    SoakWatch(const Intro& intro, uint32_t last_frame, uint32_t report_every)
        : intro_(intro), last_frame_(last_frame), report_every_(report_every),
          start_(std::chrono::steady_clock::now()) {}

    void on_retrace(Pc& pc, uint32_t frames_done) override {
        // Esc ends the run in the last frame, or in this one after a failure.
        if (frames_done + 1 == last_frame_ || !failure_.empty()) pc.key_byte(ESC_MAKE_CODE);
        if (!failure_.empty()) return;
        const uint8_t* shadow = pc.segment_memory(intro_.canvas.shadow_segment);
        if (frames_done == 0) {
            scene_.assign(shadow, shadow + SCREEN_BYTES);
            if (std::memcmp(shadow, pc.video_memory(), SCREEN_BYTES) != 0)
                fail(0, "screen and ShadowFrame differ after build_scene");
        } else {
            // melt_step clears the flag in the last frame of a melt.
            if (melting_ && intro_.melt.melt_flag == 0) {
                ++melts_;
                if (std::memcmp(shadow, scene_.data(), SCREEN_BYTES) != 0)
                    fail(frames_done, "ShadowFrame is not the scene after a melt");
            }
        }
        melting_ = intro_.melt.melt_flag == 1;
        for (PeriodCheck& check : checks_) {
            if (frames_done == 0 || frames_done % check.period != 0) continue;
            check.take(intro_, pc, check.now);
            if (!check.last.empty()) {
                ++check.compared;
                if (check.now != check.last)
                    fail(frames_done, std::string(check.name) + " state differs one period later");
            }
            check.last.swap(check.now);
        }
        if (frames_done == RSS_BASELINE_FRAME) rss_baseline_kib_ = resident_kib();
        if (report_every_ != 0 && frames_done != 0 && frames_done % report_every_ == 0) report(frames_done);
    }

    void report(uint32_t frames_done) {
        const long rss = resident_kib();
        if (frames_done >= RSS_BASELINE_FRAME && rss > rss_peak_kib_) rss_peak_kib_ = rss;
        std::printf("frame %10u  %7.1f s  rss %6ld KiB  melts %7" PRIu64 "\n", frames_done, seconds(), rss, melts_);
        std::fflush(stdout);
    }

    double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

    void fail(uint32_t frame, const std::string& what) {
        if (failure_.empty()) failure_ = "frame " + std::to_string(frame) + ": " + what;
    }

    static constexpr uint32_t RSS_BASELINE_FRAME = LENS_PERIOD_FRAMES;
    const std::string& failure() const { return failure_; }
    uint64_t melts() const { return melts_; }
    long rss_baseline_kib() const { return rss_baseline_kib_; }
    long rss_peak_kib() const { return rss_peak_kib_; }
    const std::vector<PeriodCheck>& checks() const { return checks_; }

private:
    const Intro& intro_;
    uint32_t last_frame_;
    uint32_t report_every_;
    std::chrono::steady_clock::time_point start_;
    std::vector<uint8_t> scene_;
    bool melting_ = false;
    uint64_t melts_ = 0;
    long rss_baseline_kib_ = -1;
    long rss_peak_kib_ = -1;
    std::string failure_;
    std::vector<PeriodCheck> checks_ = {
        {"text", TEXT_PERIOD_FRAMES, text_state, {}, {}, 0},
        {"grid", GRID_PERIOD_FRAMES, grid_state, {}, {}, 0},
        {"tune", TUNE_PERIOD_FRAMES, tune_state, {}, {}, 0},
        {"lens", LENS_PERIOD_FRAMES, lens_state, {}, {}, 0},
    };
};

// The largest count an option takes: the frame counter is 32 bits, and a
// run stops short of its wrap.
constexpr uint64_t MAX_COUNT = 0xFFFFFFF0ull;

// A count in plain decimal digits, 1..MAX_COUNT: no sign, no blanks, no
// other base (strtoull alone would take " 7", "+7" and wrap "-1").
[[nodiscard]] bool parse_count(const char* text, uint32_t& out) {
    uint64_t v = 0;
    if (*text == '\0') return false;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        v = v * 10 + uint64_t(*c - '0');
        if (v > MAX_COUNT) return false;
    }
    if (v == 0) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// Standard output must have taken everything: a verdict that was never
// seen is not a pass.
int finish_output(int status) { return finish_standard_output("mirax-soak", status); }

void print_usage(FILE* out) {
    std::fprintf(out,
                 "Usage: mirax-soak [--frames N] [--report-every K]\n"
                 "Run the intro on the virtual PC for N frames (default 10000000) and check\n"
                 "after every melt that the ShadowFrame is the scene again, that the text\n"
                 "(%" PRIu32 " frames), grid (%" PRIu32 "), tune (%" PRIu32 ") and lens (%" PRIu32
                 ") repeat, and that\n"
                 "memory stays flat. A progress line every K frames (default 1000000).\n"
                 "Exit status 0 when every check held, 1 when one failed, 2 for bad options.\n",
                 TEXT_PERIOD_FRAMES, GRID_PERIOD_FRAMES, TUNE_PERIOD_FRAMES, LENS_PERIOD_FRAMES);
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t frames = 10000000, report_every = 1000000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            print_usage(stdout);
            return finish_output(0);
        }
        uint32_t* target = arg == "--frames" ? &frames : arg == "--report-every" ? &report_every : nullptr;
        if (target == nullptr) {
            std::fprintf(stderr, "mirax-soak: bad option %s\n", arg.c_str());
            print_usage(stderr);
            return 2;
        }
        if (i + 1 == argc || !parse_count(argv[i + 1], *target)) {
            const std::string given = i + 1 == argc ? "needs" : "'" + std::string(argv[i + 1]) + "' is not";
            std::fprintf(stderr, "mirax-soak: bad option %s: %s a whole number from 1 to %" PRIu64 "\n", arg.c_str(),
                         given.c_str(), MAX_COUNT);
            print_usage(stderr);
            return 2;
        }
        ++i;
    }

    Pc pc;
    auto intro = std::make_unique<Intro>();
    SoakWatch watch(*intro, frames, report_every);
    pc.set_observer(&watch);
    const uint8_t code = intro_main(pc, *intro);
    pc.set_observer(nullptr);
    watch.report(pc.frames_done());

    std::string failure = watch.failure();
    if (failure.empty() && pc.frames_done() != frames) failure = "the intro stopped early";
    if (failure.empty() && (code != 0 || !pc.exited() || pc.blocks_held() != 0)) failure = "unclean shutdown";
    if (failure.empty() && pc.stray_accesses() != 0) failure = "stray memory accesses";
    // Memory is judged from the baseline frame on, once the lens has been
    // round once and every buffer has its size; a shorter run (or one
    // where /proc cannot be read) says so instead of judging.
    const bool rss_judged = watch.rss_baseline_kib() >= 0 && watch.rss_peak_kib() >= 0;
    if (failure.empty() && rss_judged && watch.rss_peak_kib() > watch.rss_baseline_kib() + RSS_SLACK_KIB)
        failure = "resident memory grew";
    std::printf("frames %u in %.1f s; melts checked %" PRIu64 ";", pc.frames_done(), watch.seconds(), watch.melts());
    for (const PeriodCheck& check : watch.checks()) std::printf(" %s periods %" PRIu64 ";", check.name, check.compared);
    if (rss_judged) {
        std::printf(" rss %ld KiB at frame %u, peak %ld KiB;", watch.rss_baseline_kib(), SoakWatch::RSS_BASELINE_FRAME,
                    watch.rss_peak_kib());
    } else if (pc.frames_done() <= SoakWatch::RSS_BASELINE_FRAME) {
        std::printf(" rss not judged (the run is too short: memory is judged after frame %u);",
                    SoakWatch::RSS_BASELINE_FRAME);
    } else {
        std::printf(" rss not judged (/proc/self/statm cannot be read);");
    }
    std::printf(" stray accesses %" PRIu64 "\n", pc.stray_accesses());
    if (!failure.empty()) {
        std::printf("FAIL: %s\n", failure.c_str());
        return finish_output(1);
    }
    std::printf("PASS\n");
    return finish_output(0);
}
