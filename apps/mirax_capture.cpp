// mirax-capture: runs the intro headless on the virtual PC, as fast as the
// machine allows, and writes what a person would have seen and heard.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "frontend/capture_options.h"
#include "frontend/exit_screen_file.h"
#include "frontend/png_image.h"
#include "frontend/sound_capture.h"
#include "intro/core/intro.h"
#include "intro/core/services.h"
#include "pc/virtual_pc.h"

namespace {

using namespace mirax;

// Presses Esc in the chosen frame and writes the selected frames as PNG.
class CaptureObserver : public PcObserver {
public:
    // The observer keeps references to all three arguments, so they must outlive it. It reads the
    // intro's shadow segment afresh for each frame.
    CaptureObserver(const CaptureOptions& options, const Intro& intro, const Pc& pc)
        : options_(options), intro_(intro), pc_(pc) {}

    void on_retrace(Pc& pc, uint32_t frames_done) override {
        // The picture is written before the key goes in. With last_frame 100, Esc is pressed at
        // the retrace that reports 99.
        write_frame(pc, frames_done);
        // Port 60h must hold the make code by the key check of the last frame.
        if (frames_done + 1 == options_.last_frame) pc.key_byte(ESC_MAKE_CODE);
    }

    // This relies on being called before the switch, while pc.video_mode() still gives the old
    // mode. A mode set from 13h to 13h writes nothing.
    void on_video_mode(Pc& pc, uint8_t mode) override {
        // Leaving mode 13h: the last frame is finished and no retrace follows.
        if (pc.video_mode() == VIDEO_MODE_13H && mode != VIDEO_MODE_13H) write_frame(pc, pc.frames_done());
    }

    void on_opl_write(uint32_t frame, uint8_t reg, uint8_t value) override {
        if (options_.wav_path.empty() && options_.vgm_path.empty()) return;
        // Writes made once shutdown has started are filed one frame later: one from frame 500 is
        // recorded under 501.
        sound_.record(shutdown_started(pc_) ? frame + 1 : frame, reg, value);
    }

    const std::string& error() const { return error_; }
    const SoundRecorder& sound() const { return sound_; }

private:
    bool selected(uint32_t frame) const {
        // The first test also keeps the unsigned subtraction from wrapping. With from 10 and every
        // 5, frames 10, 15 and 20 are selected; every is a divisor and must not be 0.
        return frame >= options_.from && (frame - options_.from) % options_.every == 0;
    }

    void write_frame(Pc& pc, uint32_t frame) {
        // After the first failure no more images are written, but the intro runs on and main
        // reports the error at the end.
        if (!error_.empty() || !selected(frame)) return;
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06u.png", frame);
        if (!options_.png_dir.empty()) {
            std::string e = write_indexed_png(options_.png_dir + "/" + name, pc.video_memory(), 320, 200,
                                              pc.dac().data());
            if (!e.empty()) error_ = e;
        }
        // While the shadow segment is 0 the frame gets no shadow image. Otherwise it is drawn with
        // the same DAC colours as the screen.
        if (!options_.shadow_png_dir.empty() && intro_.canvas.shadow_segment != 0) {
            std::string e = write_indexed_png(options_.shadow_png_dir + "/" + name,
                                              pc.segment_memory(intro_.canvas.shadow_segment), 320, 200,
                                              pc.dac().data());
            if (!e.empty()) error_ = e;
        }
    }

    const CaptureOptions& options_;
    const Intro& intro_;
    const Pc& pc_;
    SoundRecorder sound_;
    std::string error_;
};

bool make_directory(const std::string& dir) {
    // An empty path means this output was not asked for, which counts as success.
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

}  // namespace

int main(int argc, char** argv) {
    CaptureOptions options;
    std::string error = parse_capture_options(argc, argv, options);
    if (!error.empty()) {
        std::fprintf(stderr, "mirax-capture: %s\nTry 'mirax-capture --help'.\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(capture_usage(), stdout);
        return 0;
    }
    // Directories are made before the intro starts, so an unusable path ends the program without a
    // run.
    if (!make_directory(options.png_dir) || !make_directory(options.shadow_png_dir)) return 1;

    PcConfig config;
    config.cpu = options.cpu;
    config.free_paragraphs = options.free_paragraphs;
    Pc pc(config);
    auto intro = std::make_unique<Intro>();
    CaptureObserver observer(options, *intro, pc);
    pc.set_observer(&observer);
    uint8_t code = intro_main(pc, *intro);
    // Detaching the observer ends its callbacks, so the recorded sound and error are final when
    // they are read below.
    pc.set_observer(nullptr);

    if (!observer.error().empty()) {
        std::fprintf(stderr, "mirax-capture: %s\n", observer.error().c_str());
        return 1;
    }
    SoundFiles sound_files{options.wav_path, options.vgm_path, options.wav_rate_hz, options.opl_emulator};
    error = observer.sound().write_files(sound_files, pc.frames_done());
    if (!error.empty()) {
        std::fprintf(stderr, "mirax-capture: %s\n", error.c_str());
        return 1;
    }
    if (!options.exit_screen_path.empty()) {
        // Text memory is read after intro_main has returned, so the file holds the screen as the
        // intro left it.
        std::string e = write_exit_screen_file(options.exit_screen_path, pc.text_memory());
        if (!e.empty()) {
            std::fprintf(stderr, "mirax-capture: %s\n", e.c_str());
            return 1;
        }
    }
    // With all output written, the intro's own code becomes the exit status.
    return code;
}
