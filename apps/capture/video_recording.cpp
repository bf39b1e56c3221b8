#include "apps/capture/video_recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/path_extension.h"
#include "files/replace_file.h"
#include "intro/intro.h"
#include "pc/virtual_pc.h"

namespace mirax {

namespace {

// At most this many stretches when chosen from the cores: with more, the
// extra runs of the intro and x264's own threads gain little on 15 cores.
constexpr int MAX_AUTOMATIC_STRETCHES = 3;
constexpr unsigned CORES_PER_STRETCH = 4;

}  // namespace

int video_stretch_count(uint32_t frames, unsigned cores, bool splittable, int requested) {
    if (!splittable || frames == 0) return 1;
    if (requested > 0) return int(std::min<uint32_t>(uint32_t(requested), frames));
    const int by_cores = std::clamp(int(cores / CORES_PER_STRETCH), 1, MAX_AUTOMATIC_STRETCHES);
    const int by_frames = int(std::max<uint32_t>(1, frames / MIN_FRAMES_PER_STRETCH));
    return std::min(by_cores, by_frames);
}

VideoSettings video_settings(const CaptureOptions& options) {
    VideoSettings settings;
    settings.path = options.video_path;
    settings.width = options.width;
    settings.height = options.height;
    return settings;
}

// Frames [first, end) of the video, from a run of the intro that ends there.
struct VideoRecording::Stretch {
    uint32_t first = 0;
    uint32_t end = 0;
    uint32_t frames = 0;  // handed to the encoder
    VideoEncoder encoder;
    std::string error;
};

namespace {

// Feeds the frames of one stretch to its encoder and presses Esc so that
// the run ends after its last frame (or at once when something failed).
class StretchObserver : public PcObserver {
public:
    StretchObserver(VideoRecording::Stretch& stretch, const std::atomic<bool>& failed,
                    std::atomic<uint32_t>& recorded, int width, int height)
        : stretch_(stretch), failed_(failed), recorded_(recorded), picture_(width, height) {}

    void on_retrace(Pc& pc, uint32_t frames_done) override {
        if (stretch_.error.empty() && frames_done >= stretch_.first && frames_done < stretch_.end && !failed_.load()) {
            stretch_.error = stretch_.encoder.add_frame(picture_.render(pc.video_memory(), pc.dac().data()).data());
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
    : options_(options), settings_(video_settings(options)), picture_(settings_.picture_width, settings_.picture_height),
      chip_(make_opl_chip(options.opl_emulator, uint32_t(settings_.audio_rate_hz))),
      sound_(*chip_, uint32_t(settings_.audio_rate_hz)) {}

VideoRecording::~VideoRecording() {
    stop_stretches();
    if (sound_fd_ >= 0) ::close(sound_fd_);
    if (!sound_path_.empty()) ::unlink(sound_path_.c_str());
    forget_on_exit(sound_slot_);
}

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
    const bool splittable = target.replace && lower_extension(settings_.path) == ".mp4";
    const uint32_t frames = options_.last_frame + 1;  // frames 0..last_frame
    const int count = video_stretch_count(frames, std::thread::hardware_concurrency(), splittable, options_.video_jobs);
    if (count == 1) return encoder_.open(settings_);

    // The temporaries sit beside the video, where it is known that files
    // can be made: NAME.tmpPID-K.mp4 and NAME.tmpPID-sound.raw.
    const std::string base = temporary_path_beside(target.real_path);
    sound_path_ = base + "-sound.raw";
    sound_slot_ = remove_on_exit(sound_path_);
    sound_fd_ = ::open(sound_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (sound_fd_ < 0) {
        const int e = errno;
        sound_path_.clear();
        return "cannot write " + base + "-sound.raw: " + std::strerror(e);
    }
    for (int i = 0; i + 1 < count; ++i) {
        auto stretch = std::make_unique<Stretch>();
        stretch->first = uint32_t(uint64_t(frames) * uint32_t(i) / uint32_t(count));
        stretch->end = uint32_t(uint64_t(frames) * uint32_t(i + 1) / uint32_t(count));
        VideoSettings part = settings_;
        part.stretch_path = base + "-" + std::to_string(i) + ".mp4";
        error = stretch->encoder.open(part);
        if (!error.empty()) return error;
        stretches_.push_back(std::move(stretch));
    }
    first_frame_ = stretches_.back()->end;
    VideoSettings last = settings_;
    last.stretch_path = base + "-" + std::to_string(count - 1) + ".mp4";
    error = encoder_.open(last);
    if (!error.empty()) return error;
    for (std::unique_ptr<Stretch>& stretch : stretches_) {
        Stretch* s = stretch.get();
        threads_.emplace_back([this, s] { run_stretch(*s); });
    }
    return {};
}

void VideoRecording::run_stretch(Stretch& stretch) {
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
        }
    }
    if (!stretch.error.empty()) {
        set_error(stretch.error);
        stretch.encoder.abort();
    }
}

std::string VideoRecording::write_sound(const int16_t* samples, size_t count) {
    const uint8_t* at = reinterpret_cast<const uint8_t*>(samples);
    size_t left = count * sizeof(int16_t);
    while (left > 0) {
        const ssize_t n = ::write(sound_fd_, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return "cannot write " + sound_path_ + ": " + std::strerror(n == 0 ? EIO : errno);
        at += n;
        left -= size_t(n);
    }
    return {};
}

std::string VideoRecording::add_frame(const Pc& pc, const std::vector<OplFrameWrite>& writes, uint32_t frame) {
    std::string error;
    sound_.render_until(writes, frame + 1, [&](const int16_t* samples, size_t count) {
        error = sound_fd_ >= 0 ? write_sound(samples, count) : encoder_.add_audio(samples, count);
        return error.empty();
    });
    if (!error.empty()) return error;
    if (frame < first_frame_) return {};
    ++frames_;
    frames_recorded_.fetch_add(1);
    return encoder_.add_frame(picture_.render(pc.video_memory(), pc.dac().data()).data());
}

std::string VideoRecording::close() {
    if (failed_.load()) {
        stop_stretches();
        return first_error_;
    }
    if (frames_ == 0) {
        stop_stretches();
        return "the intro showed no frames to record";
    }
    std::string error = encoder_.close();
    if (!error.empty()) {
        stop_stretches();
        return error;
    }
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    if (!first_error_.empty()) return first_error_;
    if (stretches_.empty()) return {};

    if (::close(sound_fd_) != 0) {
        sound_fd_ = -1;
        return "cannot write " + sound_path_ + ": " + std::strerror(errno);
    }
    sound_fd_ = -1;
    std::vector<VideoStretchFile> parts;
    for (const std::unique_ptr<Stretch>& stretch : stretches_) {
        parts.push_back({stretch->encoder.output_path(), stretch->frames});
    }
    parts.push_back({encoder_.output_path(), frames_});
    VideoEncoder joiner;
    error = joiner.join(settings_, parts, sound_path_);
    if (error.empty()) error = joiner.close();
    return error;
}

}  // namespace mirax
