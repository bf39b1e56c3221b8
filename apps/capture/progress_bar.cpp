/*
 * Draws one terminal line and redraws it in place. Frame updates stay silent until the show-after
 * time has passed and are then throttled; the first step drawn ends the frames' line, and from
 * then on frame updates are ignored. Both kinds share the time of the last drawing and the flag
 * that something is on screen. Finishing disables the object for good.
 */
#include "apps/capture/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace mirax {

namespace {
constexpr int BAR_CELLS = 30;
constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(100);

// The bar's cells, `done` of `total` filled.
void draw_bar(char* bar, uint64_t done, uint64_t total) {
    // The clamp keeps `filled` within the cells; a larger count would make the second memset's
    // size wrap around. `total` must not be 0, as it divides next.
    done = std::min(done, total);
    // Rounds down, so the last cell fills only at the total: 89 of 90 gives 2670 / 90 = 29 cells.
    const int filled = int(done * BAR_CELLS / total);
    std::memset(bar, '#', size_t(filled));
    std::memset(bar + filled, '.', size_t(BAR_CELLS - filled));
    bar[BAR_CELLS] = '\0';
}
}  // namespace

bool progress_wanted(bool quiet) { return !quiet && isatty(STDERR_FILENO); }

ProgressBar::ProgressBar(std::FILE* out, uint64_t total_frames, double frame_rate_hz, bool enabled,
                         uint32_t show_after_ms)
    : out_(out), total_(std::max<uint64_t>(total_frames, 1)), frame_rate_hz_(frame_rate_hz), enabled_(enabled),
      show_after_(show_after_ms), start_(std::chrono::steady_clock::now()), last_draw_(start_) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::format(char* line, size_t size, uint64_t done, uint64_t total, double speed, double seconds_left) {
    done = std::min(done, total);
    char bar[BAR_CELLS + 1];
    draw_bar(bar, done, total);
    // Rounded to the nearest second: 89.6 becomes 90 and prints as 1:30.
    long left = seconds_left < 0 ? 0 : long(seconds_left + 0.5);
    std::snprintf(line, size, "[%s] %llu/%llu frames  %.1fx real time  %ld:%02ld left", bar,
                  static_cast<unsigned long long>(done), static_cast<unsigned long long>(total), speed, left / 60,
                  left % 60);
}

void ProgressBar::format_step(char* line, size_t size, const char* what, double fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    char bar[BAR_CELLS + 1];
    draw_bar(bar, uint64_t(fraction * 1000), 1000);
    std::snprintf(line, size, "[%s] %s  %d%%", bar, what, int(fraction * 100));
}

void ProgressBar::update_step(const char* what, double fraction) {
    if (!enabled_) return;
    // A step comes after all frames: their line is drawn first, complete,
    // once the capture has lasted long enough to show anything.
    if (!drawn_ && !in_step_) update(total_);
    // The capture is still too young to show anything; a later call tries again.
    if (!drawn_) return;
    const auto now = std::chrono::steady_clock::now();
    if (in_step_ && now - last_draw_ < REDRAW_INTERVAL && fraction < 1.0) return;
    if (!in_step_) {
        // The frames' line stays, complete, above the step's.
        std::fputc('\n', out_);
        in_step_ = true;
    }
    last_draw_ = now;
    char line[160];
    format_step(line, sizeof line, what, fraction);
    // The escape erases to the end of the line, so no tail of a longer earlier text remains.
    std::fprintf(out_, "\r%s\x1b[K", line);
    std::fflush(out_);
}

void ProgressBar::update(uint64_t frames_done) {
    if (!enabled_ || in_step_) return;
    auto now = std::chrono::steady_clock::now();
    if (!drawn_ && now - start_ < show_after_) return;
    if (drawn_ && now - last_draw_ < REDRAW_INTERVAL && frames_done < total_) return;
    last_draw_ = now;
    double elapsed = std::chrono::duration<double>(now - start_).count();
    double intro_seconds = double(frames_done) / frame_rate_hz_;
    double speed = elapsed > 0 ? intro_seconds / elapsed : 0.0;
    // The time left assumes the average cost so far: 300 of 900 frames in 10 s leave 600 * 10 /
    // 300 = 20 s.
    double per_frame = frames_done > 0 ? elapsed / double(frames_done) : 0.0;
    double left = per_frame * double(total_ - std::min(frames_done, total_));
    char line[160];
    format(line, sizeof line, frames_done, total_, speed, left);
    std::fprintf(out_, "\r%s\x1b[K", line);
    std::fflush(out_);
    drawn_ = true;
}

void ProgressBar::finish() {
    if (enabled_ && drawn_) {
        std::fputc('\n', out_);
        std::fflush(out_);
    }
    // Clearing both flags makes a second call do nothing, so the destructor adds no extra newline
    // after an explicit finish.
    drawn_ = false;
    enabled_ = false;
}

}  // namespace mirax
