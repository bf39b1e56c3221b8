/*
 * Turns the figures gathered during a run into a text report of one name and value per line. The
 * whole report is built in memory, then handed to the file writer in a single call. Groups with
 * nothing measured are left out, or print zero where a division would have no divisor. Times in
 * ticks become milliseconds through the tick rate passed in, which must be that of the clock that
 * took them. A failed write is only reported on standard error, so the caller carries on.
 */
#include "apps/player/pacing_log.h"

#include <cstdio>

#include "files/replace_file.h"
#include "intro/core/hardware.h"

namespace mirax {

void write_pacing_log(const char* path, const PacingStats& stats, const LiveAudio::Lateness& late_audio,
                      uint32_t audio_rate_hz, uint64_t ticks_per_second) {
    std::string text;
    // Appends printf-formatted lines.
    auto line = [&text](const char* format, auto... values) {
        // The first call only measures, so a line can have any length. A negative result is a
        // formatting error and appends nothing.
        const int length = std::snprintf(nullptr, 0, format, values...);
        if (length <= 0) return;
        const size_t at = text.size();
        // The extra byte is for the terminator snprintf writes, and the last resize cuts it off
        // again: "frames 12" with its newline measures 10, grows the text by 11 and leaves 10.
        text.resize(at + size_t(length) + 1);
        std::snprintf(&text[at], size_t(length) + 1, format, values...);
        text.resize(at + size_t(length));
    };
    double tps = double(ticks_per_second);
    const FrameIntervals& frames = stats.frames;
    line("frames %llu\n", static_cast<unsigned long long>(frames.frames()));
    // With fewer than two frames the span is zero and the rate below would be zero divided by
    // zero.
    if (frames.intervals() > 0) {
        // The rate divides intervals, not frames, by the span: 71 frames enclose only 70 periods.
        line("seconds %.3f\nframe_rate_hz %.4f\ntarget_hz %.4f\n", frames.seconds(),
             double(frames.intervals()) / frames.seconds(), double(FRAME_RATE_NUMERATOR) / FRAME_RATE_DENOMINATOR);
        line("interval_mean_ms %.4f\ninterval_stddev_ms %.4f\ninterval_min_ms %.4f\ninterval_max_ms %.4f\n",
             frames.mean_ms(), frames.stddev_ms(), frames.least_ms(), frames.most_ms());
        line("intervals_over_1.5_periods %llu\nintervals_under_0.5_periods %llu\n",
             static_cast<unsigned long long>(frames.late()), static_cast<unsigned long long>(frames.hurried()));
        line("most_under_0.5_periods_in_a_row %llu\n", static_cast<unsigned long long>(frames.most_hurried_in_a_row()));
    }
    line("schedule_restarts %llu\n", static_cast<unsigned long long>(frames.restarts()));
    line("frames_in_a_second_min %u\nframes_in_a_second_max %u\n", frames.fewest_in_a_second(),
         frames.most_in_a_second());
    line("renderer %s\npresents %llu\nfullscreen_toggles %llu\n", stats.renderer.c_str(),
         static_cast<unsigned long long>(stats.presents), static_cast<unsigned long long>(stats.fullscreen_toggles));
    // These differences are unsigned, so program_start has to be the earliest reading; run_player
    // takes it before opening the window.
    line("window_open_ms %.1f\naudio_open_ms %.1f\n", 1000.0 * double(stats.window_open - stats.program_start) / tps,
         1000.0 * double(stats.audio_open - stats.program_start) / tps);
    if (stats.intro_start)
        line("intro_start_ms %.1f\n", 1000.0 * double(stats.intro_start - stats.program_start) / tps);
    if (stats.first_present) {
        line("first_picture_ms %.1f\n", 1000.0 * double(stats.first_present - stats.program_start) / tps);
    }
    // Where the latency came from: the sound server's readings, a device
    // buffer, or no device at all.
    const char* latency_from = stats.latency_from_server ? "server" : audio_rate_hz ? "buffer" : "none";
    line("audio_rate_hz %u\naudio_latency_ms %.1f\naudio_latency_from %s\nserver_latency_ms %.1f\n", audio_rate_hz,
         stats.audio_latency_ms, latency_from, stats.server_latency_ms);
    // Starting from 1000.0 keeps the arithmetic in floating point; 3 frames at 70.086 Hz come to
    // about 42.8 ms.
    line("picture_delay_frames %u\npicture_delay_ms %.1f\n", stats.picture_delay_frames,
         1000.0 * stats.picture_delay_frames * FRAME_RATE_DENOMINATOR / FRAME_RATE_NUMERATOR);
    // The host clock's own reading (CLOCK_MONOTONIC), to set beside other
    // programs' times of the same run.
    line("frame0_monotonic_ns %llu\n", static_cast<unsigned long long>(stats.frame0_at_end));
    if (stats.shown.count) {
        line("picture_after_frame_ms_mean %.2f\npicture_after_frame_ms_min %.2f\npicture_after_frame_ms_max %.2f\n",
             1000.0 * double(stats.shown.sum_ticks) / double(stats.shown.count) / tps,
             1000.0 * double(stats.shown.least_ticks) / tps, 1000.0 * double(stats.shown.most_ticks) / tps);
    }
    line("late_audio_writes %llu\n", static_cast<unsigned long long>(late_audio.writes));
    // Takes off the writes already late when the window thread first took a frame numbered
    // AUDIO_SETTLED_FRAME or later: 5 in all with 3 by then leaves 2.
    line("late_audio_writes_after_2s %llu\n",
         static_cast<unsigned long long>(late_audio.writes - stats.late_audio_before_settled));
    // Samples over the rate give the time, so 480 at 48000 Hz is 10 ms; a rate of zero would
    // divide by zero.
    line("worst_audio_lateness_ms %.2f\n",
         audio_rate_hz ? 1000.0 * double(late_audio.worst_samples) / audio_rate_hz : 0.0);
    // The writer's "cannot write PATH: reason", said of the pacing log.
    const std::string error = write_file_replacing(path, text);
    const std::string named = "cannot write " + std::string(path);
    if (!error.empty()) {
        // When the error opens with the expected words and path, only its tail, such as ":
        // reason", is printed, so the path doesn't appear twice. Any other text follows whole
        // after a colon.
        const bool usual = error.compare(0, named.size(), named) == 0;
        std::fprintf(stderr, "mirax: cannot write the pacing log %s%s\n", path,
                     usual ? error.c_str() + named.size() : (": " + error).c_str());
    }
}

}  // namespace mirax
