// Recording to a video file through Debian's ffmpeg command: raw RGB frames
// on one pipe, 16-bit mono PCM on another, at the exact VGA frame rate.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include <deque>
#include <string>
#include <vector>

namespace mirax {

struct VideoSettings {
    std::string path;  // .mp4 (H.264 + AAC) or .webm (VP9 + Opus)
    int width = 1280;
    int height = 960;
    // Frame rate as a rational: 25.175 MHz / (800 x 449) for mode 13h.
    uint32_t rate_numerator = 25175000;
    uint32_t rate_denominator = 800 * 449;
    int audio_rate_hz = 48000;
};

// The full path of the ffmpeg program on PATH, or empty.
std::string find_ffmpeg();

// Checks the file name's extension and the size; returns an empty string or
// the error. A bad value here is a usage error.
std::string video_format_error(const std::string& path, int width, int height);

// video_format_error, then that ffmpeg is there; returns an empty string or
// the error, before any work starts.
std::string check_video_settings(const VideoSettings& settings);

class VideoEncoder {
public:
    VideoEncoder() = default;
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Starts ffmpeg writing to a temporary file beside the target.
    std::string open(const VideoSettings& settings);
    // One frame of width x height x 3 bytes.
    std::string add_frame(const uint8_t* rgb);
    std::string add_audio(const int16_t* samples, size_t count);
    // Closes the pipes, waits for ffmpeg, and moves the file into place.
    std::string close();

private:
    // Data waiting for one pipe: whole pieces as they were handed in, and
    // how much of the first one is written.
    struct Queue {
        std::deque<std::vector<uint8_t>> pieces;
        size_t sent = 0;  // of pieces.front()
        size_t bytes = 0; // unsent, in all pieces
        void push(const uint8_t* data, size_t size);
    };

    std::string pump(bool drain);
    void abort();

    VideoSettings settings_;
    std::string temp_path_;
    pid_t pid_ = -1;
    int video_fd_ = -1;
    int audio_fd_ = -1;
    Queue video_;
    Queue audio_;
};

}  // namespace mirax
