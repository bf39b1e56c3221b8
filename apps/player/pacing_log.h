// What a run of the player measured about its own pacing, and the log that
// MIRAX_PACING_LOG asks for (read by scripts/measure-pacing.sh).
#pragma once

#include <stdint.h>

#include <string>

#include "apps/player/frame_intervals.h"
#include "sdl/live_audio.h"

namespace mirax {

// How long after each intro frame began (on the frame clock) the window
// presented it, as running figures in the counter's ticks.
struct PictureLag {
    uint64_t count = 0;
    int64_t sum_ticks = 0;
    int64_t least_ticks = 0;
    int64_t most_ticks = 0;

    void add(int64_t ticks) {
        least_ticks = count == 0 || ticks < least_ticks ? ticks : least_ticks;
        most_ticks = count == 0 || ticks > most_ticks ? ticks : most_ticks;
        sum_ticks += ticks;
        ++count;
    }
};

struct PacingStats {
    explicit PacingStats(uint64_t ticks_per_second) : frames(ticks_per_second) {}

    FrameIntervals frames;  // when each frame began, as running figures
    uint64_t program_start = 0;
    uint64_t window_open = 0;  // window and renderer ready
    uint64_t audio_open = 0;   // audio device opened (or given up)
    uint64_t first_present = 0;
    uint64_t presents = 0;
    uint64_t fullscreen_toggles = 0;
    uint64_t intro_start = 0;  // frame 0 began, once the sound's latency was known
    // From a write's frame to its sound at the speaker, and the part of it
    // that the sound server reported (where none did: a device buffer).
    double audio_latency_ms = 0;
    bool latency_from_server = false;
    double server_latency_ms = 0;
    uint32_t picture_delay_frames = 0;  // the picture behind the intro, for the sound
    uint64_t frame0_at_end = 0;         // when frame 0 began, as the schedule last had it
    PictureLag shown;                   // from each frame's beginning to its present
    std::string renderer;
    // Late audio writes counted once the device has settled (2 s in): a
    // sound server may hold the first buffers back while it starts.
    bool settled = false;
    uint64_t late_audio_before_settled = 0;
};

constexpr uint32_t AUDIO_SETTLED_FRAME = 140;

// Writes the figures as "name value" lines to `path`, with the counter's
// `ticks_per_second`.
void write_pacing_log(const char* path, const PacingStats& stats, const LiveAudio::Lateness& late_audio,
                      uint32_t audio_rate_hz, uint64_t ticks_per_second);

}  // namespace mirax
