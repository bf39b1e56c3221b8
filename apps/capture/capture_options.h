// The command line of mirax-capture.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "intro/assets/ad_text.h"
#include "pc/virtual_pc.h"
#include "sound/opl_chip.h"
#include "sound/sound_timing.h"

namespace mirax {

// --screenshot N:FILE.png
struct Screenshot {
    uint32_t frame = 0;
    std::string path;
};

// --key N:CODE,...: one set-1 byte the keyboard sends before frame N.
struct CaptureKey {
    uint32_t frame = 0;
    uint8_t code = 0;
};

struct CaptureOptions {
    // Esc is pressed so that this frame is the last (frames count from 1);
    // by default one pass of the text.
    uint32_t last_frame = AD_TEXT_PASS_FRAMES;
    std::string png_dir;
    std::string shadow_png_dir;
    uint32_t from = 0;  // first frame written as PNG
    uint32_t every = 1;
    std::string exit_screen_path;
    CpuModel cpu = CpuModel::i386;
    uint16_t free_paragraphs = PcConfig{}.free_paragraphs;
    std::string wav_path;
    uint32_t wav_rate_hz = OPL_NATIVE_RATE_HZ;
    std::string vgm_path;
    std::string opl_emulator = DEFAULT_OPL_EMULATOR;
    std::string video_path;
    // "mp4" or "webm" for a video whose name does not say (a pipe such as
    // /dev/stdout); empty: from the name's extension.
    std::string video_format;
    // Output size of the video and the screenshots.
    int width = 1280;
    int height = 960;
    // Stretches of an .mp4 encoded side by side; 0: chosen from the cores.
    int video_jobs = 0;
    std::vector<Screenshot> screenshots;
    std::vector<CaptureKey> keys;
    bool quiet = false;
    // The progress bar from the first frame, not after half a second.
    bool progress_at_once = false;
    bool help = false;
    bool version = false;
};

// The largest frame number an option takes (--frames, --esc-at, --from,
// --every, --screenshot, --key): the frame counter is 32 bits, and a run stops
// short of its wrap. The page's ?frame= takes the same (web/site/check.js).
constexpr uint32_t CAPTURE_LAST_FRAME = 0xFFFFFFFE;
constexpr uint32_t CAPTURE_MIN_RATE_HZ = 4000;
constexpr uint32_t CAPTURE_MAX_RATE_HZ = 192000;
constexpr int CAPTURE_MAX_WIDTH = 7680;
constexpr int CAPTURE_MAX_HEIGHT = 4320;
constexpr int CAPTURE_MAX_VIDEO_JOBS = 16;

// Fills `options` from the arguments; returns an empty string or the error.
[[nodiscard]] std::string parse_capture_options(int argc, char** argv, CaptureOptions& options);
const char* capture_usage();
// "mirax-capture VERSION", the line --version prints.
std::string capture_version();
// Two outputs that would land on one file (the later one replacing the
// earlier), or --png and --shadow-png in one directory: "" or the error.
[[nodiscard]] std::string output_conflict(const CaptureOptions& options);

}  // namespace mirax
