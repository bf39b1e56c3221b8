// mirax-capture: runs the intro headless on the virtual PC, as fast as the
// machine allows, and writes what a person would have seen and heard.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/capture/capture_keys.h"
#include "apps/capture/capture_options.h"
#include "apps/capture/exception_text.h"
#include "apps/capture/progress_bar.h"
#include "apps/capture/video_encoder.h"
#include "apps/capture/video_recording.h"
#include "files/exit_cleanup.h"
#include "files/replace_file.h"
#include "files/standard_output.h"
#include "intro/core/services.h"
#include "intro/intro.h"
#include "pc/virtual_pc.h"
#include "picture/frame_picture.h"
#include "picture/png_image.h"
#include "sound/opl_render.h"
#include "sound/sound_capture.h"
#include "text/exit_screen_file.h"

namespace {

using namespace mirax;

constexpr double FRAME_RATE_HZ = double(FRAME_RATE_NUMERATOR) / FRAME_RATE_DENOMINATOR;

// Sends the keys, presses Esc in the chosen frame and writes the selected frames as PNG,
// the screenshots and the video.
class CaptureObserver : public PcObserver {
public:
    CaptureObserver(const CaptureOptions& options, const Intro& intro, VideoRecording* video, ProgressBar& progress)
        : options_(options), intro_(intro), video_(video), progress_(progress) {}

    void on_retrace(Pc& pc, uint32_t frames_done) override {
        guarded([&] { write_frame(pc, frames_done); });
        // The video's stretches may run ahead of this run.
        progress_.update(video_ ? video_->frames_recorded() : frames_done);
        // The keys and the last frame's Esc, through the keyboard's queue;
        // after a failed write there is nothing left to run for, and Esc
        // goes straight into the port.
        keys_.on_retrace(pc, frames_done);
        if (!error_.empty() || (video_ && video_->failed())) pc.key_byte(ESC_MAKE_CODE);
    }

    void on_video_mode(Pc& pc, uint8_t mode) override {
        // Leaving mode 13h: the last frame is finished and no retrace follows.
        if (pc.video_mode() == VIDEO_MODE_13H && mode != VIDEO_MODE_13H)
            guarded([&] { write_frame(pc, pc.frames_done()); });
    }

    void on_opl_write(uint32_t frame, uint8_t reg, uint8_t value) override {
        if (options_.wav_path.empty() && options_.vgm_path.empty() && !video_) return;
        // The shutdown's writes come after the last frame's work: they are
        // given the frame after it, so that they end the sound files instead
        // of cutting the last frame short, and a VGM whose run ends on a pass
        // boundary loops without a seam.
        guarded([&] { sound_.record(shutting_down_ ? frame + 1 : frame, reg, value); });
    }

    // The intro ends when it reads Esc: what it does from then on is its
    // shutdown.
    void on_key_read(Pc&, uint8_t scan_code) override {
        if (scan_code == ESC_MAKE_CODE) shutting_down_ = true;
    }

    // The first error of the run, including screenshots the run never reached.
    [[nodiscard]] std::string error() const {
        if (!error_.empty()) return error_;
        for (size_t i = 0; i < options_.screenshots.size(); ++i) {
            if (!shot_written_[i]) {
                return "--screenshot: the intro ended before frame " + std::to_string(options_.screenshots[i].frame);
            }
        }
        return {};
    }
    const SoundRecorder& sound() const { return sound_; }

private:
    // Nothing may be thrown through the intro: a failed allocation is the
    // run's error, and the run ends.
    template <typename Work>
    void guarded(Work work) {
        if (!error_.empty()) return;
        try {
            work();
        } catch (const std::exception& e) {
            error_ = exception_text(e);
        }
    }

    bool selected(uint32_t frame) const {
        return frame >= options_.from && (frame - options_.from) % options_.every == 0;
    }

    void write_frame(Pc& pc, uint32_t frame) {
        if (!error_.empty()) return;
        if (video_) error_ = video_->add_frame(pc, sound_.writes(), frame);
        for (size_t i = 0; i < options_.screenshots.size() && error_.empty(); ++i) {
            if (options_.screenshots[i].frame != frame) continue;
            if (!shot_picture_) shot_picture_ = std::make_unique<FramePicture>(options_.width, options_.height);
            const std::vector<uint8_t>& rgb = shot_picture_->render(pc.video_memory(), pc.dac().data());
            error_ = write_rgb_png(options_.screenshots[i].path, rgb.data(), options_.width, options_.height);
            shot_written_[i] = true;
        }
        if (!error_.empty() || !selected(frame)) return;
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06u.png", frame);
        if (!options_.png_dir.empty()) {
            std::string e = write_indexed_png(options_.png_dir + "/" + name, pc.video_memory(), MODE13H_WIDTH,
                                              MODE13H_HEIGHT, pc.dac().data());
            if (!e.empty()) error_ = e;
        }
        if (!options_.shadow_png_dir.empty() && intro_.canvas.shadow_segment != 0) {
            std::string e =
                write_indexed_png(options_.shadow_png_dir + "/" + name, pc.segment_memory(intro_.canvas.shadow_segment),
                                  MODE13H_WIDTH, MODE13H_HEIGHT, pc.dac().data());
            if (!e.empty()) error_ = e;
        }
    }

    const CaptureOptions& options_;
    const Intro& intro_;
    VideoRecording* video_;
    ProgressBar& progress_;
    CaptureKeys keys_{options_.keys, options_.last_frame};
    SoundRecorder sound_;
    std::unique_ptr<FramePicture> shot_picture_;
    std::vector<bool> shot_written_ = std::vector<bool>(options_.screenshots.size(), false);
    std::string error_;
    bool shutting_down_ = false;
};

// An existing directory that may be written into, or one that can be made.
[[nodiscard]] std::string directory_error(const std::string& dir) {
    std::error_code ec;
    if (std::filesystem::exists(dir, ec)) {
        if (!std::filesystem::is_directory(dir, ec)) return dir + ": not a directory";
        if (::access(dir.c_str(), W_OK | X_OK) != 0) return dir + ": " + std::strerror(errno);
        return {};
    }
    // The nearest existing ancestor must let the rest be made.
    std::filesystem::path up = std::filesystem::absolute(dir, ec).parent_path();
    while (!up.empty() && !std::filesystem::exists(up, ec) && up != up.parent_path()) up = up.parent_path();
    if (!std::filesystem::is_directory(up, ec)) return dir + ": " + up.string() + " is not a directory";
    if (::access(up.c_str(), W_OK | X_OK) != 0) return dir + ": " + std::strerror(errno);
    return {};
}

bool make_directory(const std::string& dir) {
    if (dir.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        std::fprintf(stderr, "mirax-capture: cannot create directory %s: %s\n", dir.c_str(),
                     ec ? ec.message().c_str() : "not a directory");
        return false;
    }
    return true;
}

// Every output target that can be checked before the first frame: the
// files can be written or created, the directories exist or can be made.
// Nothing is created. Returns "" or the first problem.
[[nodiscard]] std::string target_error(const CaptureOptions& options) {
    for (const std::string* path :
         {&options.wav_path, &options.vgm_path, &options.exit_screen_path, &options.video_path}) {
        if (path->empty()) continue;
        std::string e = check_output_target(*path);
        if (!e.empty()) return e;
    }
    for (const Screenshot& shot : options.screenshots) {
        std::string e = check_output_target(shot.path);
        if (!e.empty()) return e;
    }
    for (const std::string* dir : {&options.png_dir, &options.shadow_png_dir}) {
        if (dir->empty()) continue;
        std::string e = directory_error(*dir);
        if (!e.empty()) return e;
    }
    return {};
}

}  // namespace

// The capture after its options: returns the exit status.
static int capture(const CaptureOptions& options) {
    std::string error;
    // From here on, SIGINT, SIGTERM and SIGHUP remove every temporary file
    // and stop ffmpeg before ending the process.
    install_exit_cleanup();
    std::unique_ptr<VideoRecording> video;
    if (!options.video_path.empty()) {
        error = check_video_settings(video_settings(options));
        if (!error.empty()) {
            std::fprintf(stderr, "mirax-capture: %s\n", error.c_str());
            return 1;
        }
    }
    error = target_error(options);
    if (!error.empty()) {
        std::fprintf(stderr, "mirax-capture: %s\n", error.c_str());
        return 1;
    }
    if (!make_directory(options.png_dir) || !make_directory(options.shadow_png_dir)) return 1;
    if (!options.video_path.empty()) {
        video = std::make_unique<VideoRecording>(options);
        error = video->open();
        if (!error.empty()) {
            std::fprintf(stderr, "mirax-capture: %s\n", error.c_str());
            return 1;
        }
    }
    ProgressBar progress(stderr, options.last_frame, FRAME_RATE_HZ, progress_wanted(options.quiet),
                         options.progress_at_once ? 0 : PROGRESS_SHOW_AFTER_MS);

    PcConfig config;
    config.cpu = options.cpu;
    config.free_paragraphs = options.free_paragraphs;
    Pc pc(config);
    auto intro = std::make_unique<Intro>();
    CaptureObserver observer(options, *intro, video.get(), progress);
    pc.set_observer(&observer);
    uint8_t code = intro_main(pc, *intro);
    pc.set_observer(nullptr);
    error = observer.error();
    progress.update(pc.frames_done());
    if (error.empty() && video) {
        const std::string joining = "joining " + std::to_string(video->stretch_count()) + " stretches and the sound";
        error = video->close([&](double fraction) { progress.update_step(joining.c_str(), fraction); });
    }
    progress.finish();
    if (!error.empty()) {
        std::fprintf(stderr, "mirax-capture: %s\n", error.c_str());
        return 1;
    }
    SoundFiles sound_files{options.wav_path, options.vgm_path, options.wav_rate_hz, options.opl_emulator};
    error = observer.sound().write_files(sound_files, pc.frames_done());
    if (!error.empty()) {
        std::fprintf(stderr, "mirax-capture: %s\n", error.c_str());
        return 1;
    }
    if (!options.exit_screen_path.empty()) {
        std::string e = write_exit_screen_file(options.exit_screen_path, pc.text_memory());
        if (!e.empty()) {
            std::fprintf(stderr, "mirax-capture: %s\n", e.c_str());
            return 1;
        }
    }
    return code;
}

int main(int argc, char** argv) {
    CaptureOptions options;
    std::string error = parse_capture_options(argc, argv, options);
    if (!error.empty()) {
        std::fprintf(stderr, "mirax-capture: %s\nTry 'mirax-capture --help'.\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(capture_usage(), stdout);
        return finish_standard_output("mirax-capture", 0);
    }
    if (options.version) {
        std::printf("%s\n", capture_version().c_str());
        return finish_standard_output("mirax-capture", 0);
    }
    // What throws on the way (a failed allocation, a thread that cannot
    // start) is an error like any other: reported, with every temporary
    // removed and every ffmpeg reaped as the objects go.
    try {
        return capture(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mirax-capture: %s\n", exception_text(e).c_str());
        return 1;
    }
}
