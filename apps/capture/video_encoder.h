// Recording to a video file through Debian's ffmpeg command: raw RGB frames
// (320x200, for ffmpeg to scale) on one pipe, 16-bit mono PCM on another, at
// the exact VGA frame rate. ffmpeg's error output comes back on a third
// pipe: with its log level at "error" anything it prints is a failure, so a
// write error it survives (a full disk while writing the trailer, with
// status 0) is still caught, as is a file whose container framing is
// incomplete. ffmpeg is stopped when it is stuck, and always reaped.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "apps/capture/child_process.h"
#include "apps/capture/ffmpeg_command.h"
#include "files/replace_file.h"

namespace mirax {

// video_format_error, then that ffmpeg is there; returns an empty string or
// the error, before any work starts.
[[nodiscard]] std::string check_video_settings(const VideoSettings& settings);

class VideoEncoder {
public:
    VideoEncoder() = default;
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Starts ffmpeg making the whole video with its sound: into a
    // temporary file beside the target, or straight into a pipe, FIFO,
    // terminal or device (EncodeOutput::stream).
    [[nodiscard]] std::string open(const VideoSettings& settings);
    // Starts ffmpeg making a picture-only stretch of the video into
    // `path`, a working file beside the video that the caller named:
    // close() checks it and leaves it there for join(), and it is removed
    // when the encoder goes.
    [[nodiscard]] std::string open_stretch(const VideoSettings& settings, const std::string& path);
    // One frame of picture_width x picture_height x 3 bytes.
    [[nodiscard]] std::string add_frame(const uint8_t* rgb);
    // The sound, for the whole video (a stretch has none).
    [[nodiscard]] std::string add_audio(const int16_t* samples, size_t count);
    // Closes the pipes, waits for ffmpeg, checks the file and moves it into
    // place. On any failure ffmpeg is stopped and nothing is left. `tick`
    // (if given) is called about ten times a second while ffmpeg finishes.
    [[nodiscard]] std::string close(const std::function<void()>& tick = {});
    // Joins finished picture-only stretches (in order, beside the video)
    // by stream copy and adds the sound, raw 16-bit mono at audio_rate_hz
    // in the file `sound_path`, into settings.path; the same checks and the
    // same all-or-nothing result as open() and close(). Each stretch is
    // removed as soon as ffmpeg holds it open, so that its space comes free
    // once it has been copied.
    [[nodiscard]] std::string join(const VideoSettings& settings, const std::vector<VideoStretchFile>& parts,
                                   const std::string& sound_path);
    // Stops ffmpeg and removes the temporary file.
    void abort();
    // The file ffmpeg writes (a stretch's name until the encoder goes).
    const std::string& output_path() const { return output_path_; }
    // The size of that file now, or -1.
    int64_t output_size() const;
    // The largest size the file was seen to have, also after a failure
    // removed it, and its size now if that is larger.
    uint64_t bytes_seen() const;
    // The errno behind the last failure where one is known (ENOSPC when
    // ffmpeg could not write its file for lack of space), else 0.
    int error_number() const { return error_number_; }

private:
    // What this encoder's ffmpeg makes.
    enum class Job { none, whole, stretch, join };

    // Data waiting for one pipe: whole pieces as they were handed in, and
    // how much of the first one is written.
    struct Queue {
        std::deque<std::vector<uint8_t>> pieces;
        size_t sent = 0;   // of pieces.front()
        size_t bytes = 0;  // unsent, in all pieces
        void push(const uint8_t* data, size_t size);
        void clear();
    };
    // A stretch being joined, to remove once ffmpeg has it open.
    struct JoinedPart {
        std::string path;
        dev_t device = 0;
        ino_t inode = 0;
        bool removed = false;
    };

    [[nodiscard]] std::string prepare(const VideoSettings& settings, Job job);
    [[nodiscard]] std::string start(const std::vector<std::string>& args);
    [[nodiscard]] std::string pump(bool drain);
    [[nodiscard]] std::string wait_for_exit(const std::function<void()>& tick);
    void remove_joined_parts();
    [[nodiscard]] std::string failed(const std::string& what);
    void note_size();

    VideoSettings settings_;
    Job job_ = Job::none;
    OutputName name_;          // the video's own name (not for a stretch)
    ScratchFile stretch_;      // a stretch's file
    std::string output_path_;  // what ffmpeg writes
    ChildProcess child_;
    ScratchFile list_;  // join()'s list of the stretches
    std::vector<JoinedPart> joined_;
    uint64_t bytes_seen_ = 0;
    int error_number_ = 0;
    Queue video_;
    Queue audio_;
};

}  // namespace mirax
