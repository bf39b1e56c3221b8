// A one-line progress bar for long captures on a terminal: frames done of
// the total, speed as a multiple of real time, and the time left.
#pragma once

#include <stdint.h>

#include <chrono>
#include <cstdio>

namespace mirax {

// Captures that are over within this never draw a bar: a user sees a line
// only where there is something to wait for.
constexpr uint32_t PROGRESS_SHOW_AFTER_MS = 500;

class ProgressBar {
public:
    // `frame_rate_hz` converts frames to intro time for the speed figure;
    // the bar is first drawn once the capture has lasted `show_after_ms`
    // (0: at the first update).
    ProgressBar(std::FILE* out, uint64_t total_frames, double frame_rate_hz, bool enabled,
                uint32_t show_after_ms = PROGRESS_SHOW_AFTER_MS);
    ~ProgressBar();
    void update(uint64_t frames_done);
    // A step after the frames (such as the join of a video's stretches),
    // `fraction` of it done: drawn on a line of its own below the frames'
    // line, once that has been drawn.
    void update_step(const char* what, double fraction);
    void finish();
    // The line as it would be drawn; exposed for tests.
    static void format(char* line, size_t size, uint64_t done, uint64_t total, double speed, double seconds_left);
    static void format_step(char* line, size_t size, const char* what, double fraction);

private:
    std::FILE* out_;
    uint64_t total_;
    double frame_rate_hz_;
    bool enabled_;
    std::chrono::milliseconds show_after_;
    bool drawn_ = false;
    bool in_step_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_draw_;
};

// True when standard error is a terminal and progress was not silenced.
bool progress_wanted(bool quiet);

}  // namespace mirax
