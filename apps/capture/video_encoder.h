// Recording to a video file through Debian's ffmpeg command: raw RGB frames
// (320x200, for ffmpeg to scale) on one pipe, 16-bit mono PCM on another, at the exact VGA frame rate.
// ffmpeg's error output comes back on a third pipe: with its log level at
// "error" anything it prints is a failure, so a write error it survives
// (a full disk while writing the trailer, with status 0) is still caught,
// as is a file whose container framing is incomplete. ffmpeg runs in its
// own process group, is stopped when it makes no progress, and is always
// reaped.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include <deque>

#include "intro/core/hardware.h"
#include <string>
#include <vector>

namespace mirax {

struct VideoSettings {
    std::string path;  // .mp4 (H.264 + AAC) or .webm (VP9 + Opus)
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
    // Non-empty: a picture-only stretch of a video made in parts (no sound
    // pipe, no sound stream), written to this temporary name that the
    // caller chose; close() checks it and leaves it there for join(), and
    // the encoder removes it when it goes. `path` still names the video.
    std::string stretch_path;
    // The ffmpeg program; empty: the one found on PATH.
    std::string ffmpeg_path;
    // ffmpeg that takes no data and writes nothing for this long is stuck
    // (it deadlocks on some write errors) and is stopped.
    int stall_timeout_ms = 10000;
};

// ffmpeg's filter that scales the picture to the video's size sharply.
std::string sharp_scale_filter(const VideoSettings& settings);

// The full path of the ffmpeg program on PATH, or empty.
std::string find_ffmpeg();

// Checks the file name's extension and the size; returns an empty string or
// the error. A bad value here is a usage error.
std::string video_format_error(const std::string& path, int width, int height);

// video_format_error, then that ffmpeg is there; returns an empty string or
// the error, before any work starts.
std::string check_video_settings(const VideoSettings& settings);

// A finished picture-only stretch and how many frames it holds.
struct VideoStretchFile {
    std::string path;
    uint32_t frames = 0;
};

// The concat demuxer's list of the stretches, with the exact length of each
// (in microseconds, rounded so that the sums stay within half a
// microsecond of the frames' true times: each stretch then starts on its
// first frame's tick).
std::string concat_list(const std::vector<VideoStretchFile>& parts, uint32_t rate_numerator, uint32_t rate_denominator);

class VideoEncoder {
public:
    VideoEncoder() = default;
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Starts ffmpeg writing to a temporary file beside the target (or
    // straight into a character device or FIFO).
    std::string open(const VideoSettings& settings);
    // One frame of picture_width x picture_height x 3 bytes.
    std::string add_frame(const uint8_t* rgb);
    std::string add_audio(const int16_t* samples, size_t count);
    // Closes the pipes, waits for ffmpeg, checks the file and moves it into
    // place. On any failure ffmpeg is stopped and nothing is left.
    std::string close();
    // Joins finished picture-only stretches (in order) by stream copy and
    // adds the sound, raw 16-bit mono at audio_rate_hz in the file
    // `sound_path`, into settings.path; the same checks and the same
    // all-or-nothing result as open() and close().
    std::string join(const VideoSettings& settings, const std::vector<VideoStretchFile>& parts,
                     const std::string& sound_path);
    // Stops ffmpeg and removes the temporary file.
    void abort();
    // The file ffmpeg writes (a stretch's name until the encoder goes).
    const std::string& output_path() const { return output_path_; }

private:
    // Data waiting for one pipe: whole pieces as they were handed in, and
    // how much of the first one is written.
    struct Queue {
        std::deque<std::vector<uint8_t>> pieces;
        size_t sent = 0;  // of pieces.front()
        size_t bytes = 0; // unsent, in all pieces
        void push(const uint8_t* data, size_t size);
    };

    std::string start(std::vector<std::string> args, const std::string& ffmpeg);
    std::string pump(bool drain);
    bool read_messages();
    std::string wait_for_exit();
    std::string failed(const std::string& what);
    void close_pipes();
    void remove_list();
    void reap(int& status);
    int64_t output_size() const;

    VideoSettings settings_;
    std::string target_path_;  // where the finished file goes
    std::string output_path_;  // what ffmpeg writes
    bool replace_ = true;
    int temp_slot_ = -1;
    int child_slot_ = -1;
    pid_t pid_ = -1;
    bool running_ = false;  // between a successful open() or join() and close()
    std::string list_path_;  // join()'s list of the stretches
    int list_slot_ = -1;
    int video_fd_ = -1;
    int audio_fd_ = -1;
    int message_fd_ = -1;
    std::string messages_;  // ffmpeg's error output (its last part)
    Queue video_;
    Queue audio_;
};

}  // namespace mirax
