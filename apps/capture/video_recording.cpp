#include "apps/capture/video_recording.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "apps/capture/exception_text.h"
#include "apps/capture/machine_resources.h"
#include "intro/intro.h"
#include "pc/virtual_pc.h"

namespace mirax {

namespace {

// At most this many stretches when chosen from the cores: with more, the
// extra runs of the intro and x264's own threads gain little on 15 cores.
constexpr int MAX_AUTOMATIC_STRETCHES = 3;
constexpr unsigned CORES_PER_STRETCH = 4;

// Frames an encoder may have been handed that are not in its file yet: the
// backlog (4 MiB, about 21 frames of 320x200), the pipe (1 MiB, 5 more),
// ffmpeg's input queue (64) and x264's lookahead and frame threads (about
// 40 on 15 cores). A file's size is set against the frames handed less
// these, and only once it holds at least MIN_FRAMES_JUDGED by that count.
constexpr uint64_t FRAMES_IN_FLIGHT = 128;
constexpr uint64_t MIN_FRAMES_JUDGED = 100;
// Bytes a frame of the intro's picture for each pixel of the square root
// of the size (H.264 and VP9 at the settings of ffmpeg_command.cpp), with
// a margin over the most measured from 320x240 to 1280x960 over the whole
// run (11.5 and 20.2, docs/measurements.md): the least rate the estimate
// takes, since a run's first frames say little (the opening costs half a
// later frame, and the encoders hold frames back). It errs high at other
// sizes, more so the smaller and the larger.
constexpr uint64_t H264_BYTES_PER_FRAME_PER_SIDE = 14;
constexpr uint64_t VP9_BYTES_PER_FRAME_PER_SIDE = 24;
// What the estimate adds for the containers and the intro's variations
// (the costliest stretch of frames from the start runs 8% over the whole
// run's rate): one tenth.
constexpr uint64_t ESTIMATE_MARGIN_TENTHS = 11;

}  // namespace

int video_stretch_count(uint32_t frames, unsigned cores, bool splittable, int requested, int memory_fits) {
    if (!splittable || frames == 0) return 1;
    const int by_memory = memory_fits > 0 ? memory_fits : CAPTURE_MAX_VIDEO_JOBS;
    if (requested > 0) {
        const uint32_t most = std::max<uint32_t>(1, frames / MIN_FRAMES_PER_ASKED_STRETCH);
        return std::min(int(std::min<uint32_t>(uint32_t(requested), most)), by_memory);
    }
    const int by_cores = std::clamp(int(cores / CORES_PER_STRETCH), 1, MAX_AUTOMATIC_STRETCHES);
    const int by_frames = int(std::max<uint32_t>(1, frames / MIN_FRAMES_PER_STRETCH));
    return std::min({by_cores, by_frames, by_memory});
}

int encoders_that_fit(const VideoSettings& settings, uint64_t available_bytes) {
    if (available_bytes == 0) return 0;
    const uint64_t fit = available_bytes / 4 * 3 / encoder_memory_bytes(settings);
    return int(std::clamp<uint64_t>(fit, 1, CAPTURE_MAX_VIDEO_JOBS));
}

VideoSettings video_settings(const CaptureOptions& options) {
    VideoSettings settings;
    settings.path = options.video_path;
    settings.format = options.video_format;
    settings.width = options.width;
    settings.height = options.height;
    if (is_large_frame(settings.width, settings.height)) {
        settings.x264_threads = int(std::min<unsigned>(usable_cores(), LARGE_FRAME_MAX_X264_THREADS));
    }
    return settings;
}

// Frames [first, end) of the video, from a run of the intro that ends there.
struct VideoRecording::Stretch {
    uint32_t first = 0;
    uint32_t end = 0;
    uint32_t frames = 0;  // handed to the encoder
    bool done = false;    // its file is finished
    VideoEncoder encoder;
    std::string error;
};

namespace {

// Feeds the frames of one stretch to its encoder and presses Esc so that
// the run ends after its last frame (or at once when something failed).
class StretchObserver : public PcObserver {
public:
    StretchObserver(VideoRecording::Stretch& stretch, const std::atomic<bool>& failed, std::atomic<uint32_t>& recorded,
                    int width, int height)
        : stretch_(stretch), failed_(failed), recorded_(recorded), picture_(width, height) {}

    void on_retrace(Pc& pc, uint32_t frames_done) override {
        if (stretch_.error.empty() && frames_done >= stretch_.first && frames_done < stretch_.end && !failed_.load()) {
            // Nothing may be thrown through the intro: a failed allocation
            // ends this stretch like any other error.
            try {
                stretch_.error = stretch_.encoder.add_frame(picture_.render(pc.video_memory(), pc.dac().data()).data());
            } catch (const std::exception& e) {
                stretch_.error = exception_text(e);
            }
            ++stretch_.frames;
            recorded_.fetch_add(1);
        }
        // The key is read in the next frame's work: this frame is already
        // the one the whole run shows.
        if (frames_done + 1 >= stretch_.end || !stretch_.error.empty() || failed_.load()) pc.key_byte(ESC_MAKE_CODE);
    }

private:
    VideoRecording::Stretch& stretch_;
    const std::atomic<bool>& failed_;
    std::atomic<uint32_t>& recorded_;
    FramePicture picture_;
};

}  // namespace

VideoRecording::VideoRecording(const CaptureOptions& options)
    : options_(options), settings_(video_settings(options)),
      picture_(settings_.picture_width, settings_.picture_height),
      chip_(make_opl_chip(options.opl_emulator, uint32_t(settings_.audio_rate_hz))),
      sound_(*chip_, uint32_t(settings_.audio_rate_hz)) {}

VideoRecording::~VideoRecording() { stop_stretches(); }

void VideoRecording::stop_stretches() {
    failed_.store(true);
    for (std::thread& t : threads_) {
        if (t.joinable()) t.join();
    }
    threads_.clear();
}

void VideoRecording::set_error(const std::string& error) {
    std::lock_guard<std::mutex> lock(error_mutex_);
    if (first_error_.empty()) first_error_ = error;
    failed_.store(true);
}

std::string VideoRecording::open() {
    OutputTarget target;
    std::string error = resolve_output_target(settings_.path, target);
    if (!error.empty()) return settings_.path + ": " + error;
    struct statvfs fs {};
    if (::statvfs(parent_of(target.real_path).c_str(), &fs) == 0) free_bytes_ = uint64_t(fs.f_bavail) * fs.f_frsize;
    // A device or FIFO takes the video as ffmpeg writes it: one piece. So
    // does a run with keys: they may end it before its last frame or hold
    // that frame's Esc back, so its frames are known only once it has run.
    const bool splittable = target.replace && options_.keys.empty();
    const uint32_t frames = options_.last_frame + 1;  // frames 0..last_frame
    const int count = video_stretch_count(frames, usable_cores(), splittable, options_.video_jobs,
                                          encoders_that_fit(settings_, available_memory_bytes()));
    if (count == 1) return encoder_.open(settings_);
    error = open_stretches(target.real_path, count);
    if (!error.empty()) stop_stretches();
    return error;
}

// Opens the sound's temporary and the encoders of `count` stretches, and
// starts the runs of all but the last.
std::string VideoRecording::open_stretches(const std::string& target_path, int count) {
    // The temporaries sit beside the video, where it is known that files
    // can be made: NAME.tmpPID-K.mp4 (or .webm) and NAME.tmpPID-sound.raw.
    const std::string base = temporary_path_beside(target_path);
    const std::string extension = video_extension(settings_);
    std::string error = sound_file_.open(base + "-sound.raw");
    if (!error.empty()) return error;
    const uint32_t frames = options_.last_frame + 1;
    for (int i = 0; i + 1 < count; ++i) {
        auto stretch = std::make_unique<Stretch>();
        stretch->first = uint32_t(uint64_t(frames) * uint32_t(i) / uint32_t(count));
        stretch->end = uint32_t(uint64_t(frames) * uint32_t(i + 1) / uint32_t(count));
        error = stretch->encoder.open_stretch(settings_, base + "-" + std::to_string(i) + extension);
        if (!error.empty()) return error;
        stretches_.push_back(std::move(stretch));
    }
    first_frame_ = stretches_.back()->end;
    error = encoder_.open_stretch(settings_, base + "-" + std::to_string(count - 1) + extension);
    if (!error.empty()) return error;
    threads_.reserve(stretches_.size());
    for (std::unique_ptr<Stretch>& stretch : stretches_) {
        Stretch* s = stretch.get();
        try {
            threads_.emplace_back([this, s] { run_stretch(*s); });
        } catch (const std::system_error& e) {
            return settings_.path + ": cannot start a thread for a stretch: " + e.what();
        }
    }
    return {};
}

void VideoRecording::run_stretch(Stretch& stretch) {
    // No exception may leave the thread: it would end the whole program
    // with the temporaries left behind.
    try {
        PcConfig config;
        config.cpu = options_.cpu;
        config.free_paragraphs = options_.free_paragraphs;
        Pc pc(config);
        auto intro = std::make_unique<Intro>();
        StretchObserver observer(stretch, failed_, frames_recorded_, settings_.picture_width, settings_.picture_height);
        pc.set_observer(&observer);
        intro_main(pc, *intro);
        pc.set_observer(nullptr);
        if (stretch.error.empty() && !failed_.load()) {
            if (stretch.frames != stretch.end - stretch.first) {
                stretch.error = settings_.path + ": the intro ended before frame " + std::to_string(stretch.end - 1);
            } else {
                stretch.error = stretch.encoder.close();
                stretch.done = stretch.error.empty();
            }
        }
    } catch (const std::exception& e) {
        stretch.error = settings_.path + ": " + exception_text(e);
    }
    if (!stretch.error.empty()) {
        set_error(stretch.error);
        stretch.encoder.abort();
    }
}

std::string VideoRecording::add_frame(const Pc& pc, const std::vector<OplFrameWrite>& writes, uint32_t frame) {
    std::string error;
    sound_.render_until(writes, frame + 1, [&](const int16_t* samples, size_t count) {
        error = stretches_.empty() ? encoder_.add_audio(samples, count)
                                   : sound_file_.write(samples, count * sizeof *samples);
        return error.empty();
    });
    if (error.empty() && frame >= first_frame_) {
        ++frames_;
        frames_recorded_.fetch_add(1);
        error = encoder_.add_frame(picture_.render(pc.video_memory(), pc.dac().data()).data());
    }
    if (error.empty()) return error;
    // The stretches end first, so that what they wrote can be counted.
    stop_stretches();
    return disk_full_error(error);
}

std::string VideoRecording::close(const std::function<void(double)>& join_progress) {
    std::string error;
    if (failed_.load()) {
        stop_stretches();
        error = first_error_;
    } else if (frames_ == 0) {
        stop_stretches();
        return "the intro showed no frames to record";
    } else {
        error = encoder_.close();
        encoder_done_ = error.empty();
        if (!error.empty()) {
            stop_stretches();
        } else {
            for (std::thread& t : threads_) t.join();
            threads_.clear();
            error = first_error_;
            if (error.empty() && !stretches_.empty()) error = join(join_progress);
        }
    }
    return disk_full_error(error);
}

std::string VideoRecording::join(const std::function<void(double)>& join_progress) {
    std::string error = sound_file_.close();
    if (!error.empty()) return error;
    std::vector<VideoStretchFile> parts;
    uint64_t stretch_bytes = 0;
    for (const std::unique_ptr<Stretch>& stretch : stretches_) {
        parts.push_back({stretch->encoder.output_path(), stretch->frames});
        stretch_bytes += stretch->encoder.bytes_seen();
    }
    parts.push_back({encoder_.output_path(), frames_});
    stretch_bytes += encoder_.bytes_seen();
    if (join_progress) join_progress(0.0);
    VideoEncoder joiner;
    error = joiner.join(settings_, parts, sound_file_.path());
    if (error.empty()) {
        error = joiner.close([&] {
            if (join_progress && stretch_bytes > 0) {
                join_progress(
                    std::min(1.0, double(std::max<int64_t>(joiner.output_size(), 0)) / double(stretch_bytes)));
            }
        });
    }
    join_error_number_ = joiner.error_number();
    if (error.empty() && join_progress) join_progress(1.0);
    return error;
}

bool VideoRecording::out_of_space() const {
    if (sound_file_.error_number() == ENOSPC || encoder_.error_number() == ENOSPC || join_error_number_ == ENOSPC) {
        return true;
    }
    for (const std::unique_ptr<Stretch>& stretch : stretches_) {
        if (stretch->encoder.error_number() == ENOSPC) return true;
    }
    return false;
}

// What the whole export needs free beside the video, erring high: the
// video (its picture and its sound stream), and in stretches also the raw
// sound and the largest stretch, which the join holds until it has copied
// it. Once every stretch is finished their sizes are known; before, the
// picture's rate is the rate for the size, or the highest that an
// encoder's file shows for the frames it holds where that is more.
uint64_t VideoRecording::needed_bytes() const {
    const uint64_t frames = uint64_t(options_.last_frame) + 1;
    struct Part {
        const VideoEncoder& encoder;
        uint32_t handed;
        uint32_t length;
        bool done;
    };
    std::vector<Part> parts;
    for (const std::unique_ptr<Stretch>& stretch : stretches_) {
        parts.push_back({stretch->encoder, stretch->frames, stretch->end - stretch->first, stretch->done});
    }
    parts.push_back({encoder_, frames_, uint32_t(frames - first_frame_), encoder_done_});
    const bool mp4 = video_extension(settings_) == ".mp4";
    uint64_t picture = 0;
    uint64_t largest = 0;
    if (std::all_of(parts.begin(), parts.end(), [](const Part& p) { return p.done; })) {
        for (const Part& part : parts) {
            picture += part.encoder.bytes_seen();
            largest = std::max(largest, part.encoder.bytes_seen());
        }
    } else {
        const uint64_t side = uint64_t(std::sqrt(double(settings_.width) * settings_.height));
        uint64_t rate = side * (mp4 ? H264_BYTES_PER_FRAME_PER_SIDE : VP9_BYTES_PER_FRAME_PER_SIDE);
        for (const Part& part : parts) {
            const uint64_t held =
                part.done ? part.handed : part.handed - std::min<uint64_t>(part.handed, FRAMES_IN_FLIGHT);
            if (held >= MIN_FRAMES_JUDGED) rate = std::max(rate, (part.encoder.bytes_seen() + held - 1) / held);
        }
        picture = rate * frames;
        for (const Part& part : parts) largest = std::max(largest, rate * part.length);
    }
    // Frames a second: rate_numerator / rate_denominator.
    const uint64_t stream_bits_per_s = mp4 ? AAC_BITS_PER_S : OPUS_BITS_PER_S;
    const uint64_t sound_stream =
        frames * settings_.rate_denominator * stream_bits_per_s / 8 / settings_.rate_numerator;
    uint64_t needed = picture + sound_stream;
    if (!stretches_.empty()) {
        const uint64_t raw_sound =
            frames * uint64_t(settings_.audio_rate_hz) * settings_.rate_denominator / settings_.rate_numerator * 2;
        needed += largest + raw_sound;
    }
    return needed * ESTIMATE_MARGIN_TENTHS / 10;
}

// A full disk is reported for the video, not for whichever temporary
// filled it, with what the whole export needs.
std::string VideoRecording::disk_full_error(const std::string& error) const {
    if (error.empty() || !out_of_space()) return error;
    // Rounded up to the tenth of a megabyte printed.
    const double needed_mb = double((needed_bytes() + 99999) / 100000) / 10;
    char line[160];
    if (free_bytes_ > 0) {
        std::snprintf(line, sizeof line, ": %s: it needs about %.1f MB free beside it, %.1f MB were free",
                      std::strerror(ENOSPC), needed_mb, double(free_bytes_) / 1e6);
    } else {
        std::snprintf(line, sizeof line, ": %s: it needs about %.1f MB free beside it", std::strerror(ENOSPC),
                      needed_mb);
    }
    return settings_.path + line;
}

}  // namespace mirax
