// What is handed to Debian's ffmpeg command to make the video: the settings
// of one encode, the sharp scaling filter, the codec options, and the
// command lines for encoding a run (or a stretch of it) and for joining
// finished stretches.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "intro/core/hardware.h"

namespace mirax {

struct VideoSettings {
    std::string path;  // .mp4 (H.264 + AAC) or .webm (VP9 + Opus)
    // "mp4" or "webm"; empty: the path's extension says.
    std::string format;
    // The video's size.
    int width = 1280;
    int height = 960;
    // The size of the frames handed to add_frame. ffmpeg scales them to the
    // video's size sharply on its own threads: nearest neighbour to the
    // largest integer multiple that fits, then linearly.
    int picture_width = MODE13H_WIDTH;
    int picture_height = MODE13H_HEIGHT;
    // Frame rate as a rational: the dot clock over the dots of a frame.
    uint32_t rate_numerator = VGA_DOT_CLOCK_HZ;
    uint32_t rate_denominator = VGA_DOTS_PER_FRAME;
    int audio_rate_hz = 48000;
    // x264's frame threads for a large frame (is_large_frame); 0: x264's
    // own choice (one and a half per core), which is kept below that size.
    int x264_threads = 0;
    // The ffmpeg program; empty: the one found on PATH.
    std::string ffmpeg_path;
    // ffmpeg that takes no data, writes nothing and uses no CPU for this
    // long is stuck (it deadlocks on some write errors) and is stopped.
    int stall_timeout_ms = 10000;
};

// What one encoding ffmpeg makes.
enum class EncodeOutput {
    // The whole video with its sound, into a file that can seek: an .mp4
    // with its index at the front (faststart).
    file,
    // The same written straight into a pipe, FIFO, terminal or device,
    // which cannot seek back: an .mp4 is fragmented (its index first, then
    // fragments that each say what they hold); a .webm streams as it is.
    stream,
    // A picture-only stretch of a video made in parts (no sound pipe, no
    // sound stream), joined later.
    stretch,
};

// A finished picture-only stretch and how many frames it holds.
struct VideoStretchFile {
    std::string path;
    uint32_t frames = 0;
};

// The bit rates of the sound streams: AAC in an .mp4, Opus in a .webm.
constexpr uint32_t AAC_BITS_PER_S = 192000;
constexpr uint32_t OPUS_BITS_PER_S = 160000;

// Frames larger than this are large: at its defaults x264 holds about 170
// frames' worth of memory (8.3 GB at 7680x4320 with 22 threads), so a large
// frame gets its threads and lookahead bounded.
constexpr uint64_t LARGE_FRAME_PIXELS = 2560 * 1600;
constexpr int LARGE_FRAME_MAX_X264_THREADS = 8;
bool is_large_frame(int width, int height);

// About the most one encoding ffmpeg holds in memory at these settings,
// erring high (docs/measurements.md).
uint64_t encoder_memory_bytes(const VideoSettings& settings);

// ffmpeg's filter that scales the picture to the video's size sharply.
std::string sharp_scale_filter(const VideoSettings& settings);

// Checks the container (`format`, else the file name's extension) and the
// size; returns an empty string or the error. A bad value here is a usage
// error.
[[nodiscard]] std::string video_format_error(const std::string& path, const std::string& format, int width, int height);

// ".mp4" or ".webm": the container the settings choose.
std::string video_extension(const VideoSettings& settings);

// The command line that encodes frames of picture_width x picture_height
// RGB from standard input (and, unless it is a stretch, 16-bit mono sound
// from descriptor 3) into `output`.
std::vector<std::string> encode_command(const VideoSettings& settings, EncodeOutput kind, const std::string& output);

// The command line that joins the stretches listed in `list_path` by
// stream copy, adds the raw sound in `sound_path` and writes `output`.
std::vector<std::string> join_command(const VideoSettings& settings, const std::string& list_path,
                                      const std::string& sound_path, const std::string& output);

// The concat demuxer's list of the stretches, with the exact length of each
// (in microseconds, rounded so that the sums stay within half a
// microsecond of the frames' true times: each stretch then starts on its
// first frame's tick).
std::string concat_list(const std::vector<VideoStretchFile>& parts, uint32_t rate_numerator, uint32_t rate_denominator);

}  // namespace mirax
