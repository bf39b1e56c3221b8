// The run recorded as a video file. A long video is encoded as a few
// stretches side by side: each stretch runs an intro of its own on its own
// thread up to its last frame and feeds only its frames to its own
// picture-only ffmpeg, the caller's run encodes the last stretch and
// renders the sound of the whole run into a temporary file, and one more
// ffmpeg joins the stretches by stream copy and adds the sound. x264's
// frame threads overlap only so far at 1280x960, and VP9's rows no
// further; separate encoders keep more cores busy. The intro is deterministic, so frame k of a stretch is
// frame k of the run.
#pragma once

#include <stdint.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/capture/capture_options.h"
#include "apps/capture/video_encoder.h"
#include "files/replace_file.h"
#include "picture/frame_picture.h"
#include "sound/opl_render.h"

namespace mirax {

class Pc;

// Runs shorter than this are encoded in one piece: the join and the extra
// runs would cost more than they win.
constexpr uint32_t MIN_FRAMES_PER_STRETCH = 600;
// No stretch is shorter than this, however many are asked for. x264 holds
// back two frames for its B-frame pyramid, and an H.264 stretch of one or
// two frames starts its decoding times two frames later than a longer
// one: joined before it, the times would run backwards.
constexpr uint32_t MIN_FRAMES_PER_ASKED_STRETCH = 3;

// How many stretches to encode: `requested` (--video-jobs; 0 = choose),
// one when `splittable` is false (a target written straight into, such as
// a FIFO), and otherwise one per four cores, at most three,
// no more than the frames allow (each at least MIN_FRAMES_PER_ASKED_STRETCH
// frames long when asked for), and asked for or not no more than
// `memory_fits` encoders (0: not known; at least one always).
int video_stretch_count(uint32_t frames, unsigned cores, bool splittable, int requested, int memory_fits);

// How many encoders of these settings fit in `available_bytes` of free
// memory (three quarters of it, leaving room for the rest of the
// machine): at least 1; 0 when the free memory is not known.
int encoders_that_fit(const VideoSettings& settings, uint64_t available_bytes);

VideoSettings video_settings(const CaptureOptions& options);

class VideoRecording {
public:
    explicit VideoRecording(const CaptureOptions& options);
    ~VideoRecording();
    VideoRecording(const VideoRecording&) = delete;
    VideoRecording& operator=(const VideoRecording&) = delete;

    // Starts the encoders and the stretches' runs.
    [[nodiscard]] std::string open();
    // Frame `frame` of the caller's run is on the screen; its sound lasts
    // until the next one.
    [[nodiscard]] std::string add_frame(const Pc& pc, const std::vector<OplFrameWrite>& writes, uint32_t frame);
    // A stretch has failed: the caller's run can stop.
    bool failed() const { return failed_.load(); }
    // Frames handed to the encoders so far, in all stretches.
    uint32_t frames_recorded() const { return frames_recorded_.load(); }
    // Waits for the stretches, finishes the file; on failure nothing is left.
    // `join_progress` (if given) hears how far the join of the stretches
    // is, from 0 to 1, about ten times a second.
    [[nodiscard]] std::string close(const std::function<void(double)>& join_progress = {});
    // How many stretches the video is encoded in (known after open()).
    int stretch_count() const { return int(stretches_.size()) + 1; }

    struct Stretch;

private:
    [[nodiscard]] std::string open_stretches(const std::string& target_path, int count);
    void stop_stretches();
    void run_stretch(Stretch& stretch);
    void set_error(const std::string& error);
    [[nodiscard]] std::string join(const std::function<void(double)>& join_progress);
    [[nodiscard]] std::string disk_full_error(const std::string& error) const;
    bool out_of_space() const;
    uint64_t needed_bytes() const;

    CaptureOptions options_;
    VideoSettings settings_;
    FramePicture picture_;
    std::unique_ptr<OplChip> chip_;
    OplStreamRenderer sound_;
    VideoEncoder encoder_;                             // the caller's stretch (the whole video when there is one)
    uint32_t first_frame_ = 0;                         // of the caller's stretch
    uint32_t frames_ = 0;                              // recorded in the caller's stretch
    bool encoder_done_ = false;                        // the caller's stretch is finished
    int join_error_number_ = 0;                        // the joining encoder's, as error_number()
    std::vector<std::unique_ptr<Stretch>> stretches_;  // all but the last
    std::vector<std::thread> threads_;
    // The sound, raw, while the stretches are encoded apart.
    ScratchFile sound_file_;
    uint64_t free_bytes_ = 0;  // beside the video when it started; 0: unknown
    std::atomic<bool> failed_{false};
    std::atomic<uint32_t> frames_recorded_{0};
    std::mutex error_mutex_;
    std::string first_error_;  // the first stretch's failure
};

}  // namespace mirax
