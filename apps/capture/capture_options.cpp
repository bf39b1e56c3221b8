#include "apps/capture/capture_options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <filesystem>
#include <system_error>

#include "apps/capture/video_encoder.h"
#include "files/replace_file.h"
#include "sound/opl_chip.h"
#include "text/exit_screen_file.h"

namespace mirax {

namespace {

// Plain decimal digits only: strtoul alone would also take " 5", "+5" and
// wrap "-1" round.
[[nodiscard]] bool parse_number(const char* text, unsigned long max, unsigned long& value) {
    if (!text || !*text) return false;
    value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        value = value * 10 + static_cast<unsigned long>(*c - '0');
        if (value > max) return false;
    }
    return true;
}

// "WxH" with both sides 1 .. the largest video size.
bool parse_size(const std::string& text, int& width, int& height) {
    size_t x = text.find('x');
    if (x == std::string::npos) return false;
    unsigned long w = 0;
    unsigned long h = 0;
    if (!parse_number(text.substr(0, x).c_str(), CAPTURE_MAX_WIDTH, w) ||
        !parse_number(text.substr(x + 1).c_str(), CAPTURE_MAX_HEIGHT, h) || w == 0 || h == 0) {
        return false;
    }
    width = int(w);
    height = int(h);
    return true;
}

bool ends_with_png(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".png";
}

}  // namespace

const char* capture_usage() {
    // Made once; the default run is one pass of the text, generated with it.
    static const std::string usage =
           "Usage: mirax-capture [OPTION]...\n"
           "Run the mirax intro headless on the virtual PC and write what it shows.\n"
           "\n"
           "  --frames N           run at most N frames (default " + std::to_string(AD_TEXT_PASS_FRAMES) +
           "), then press Esc\n"
           "  --esc-at N           press Esc in frame N, so that frame N is the last\n"
           "  --png DIR            write each frame as DIR/frame-NNNNNN.png (indexed,\n"
           "                       320x200); frame-000000.png is the scene before the\n"
           "                       first frame\n"
           "  --shadow-png DIR     the same for the picture without the lens\n"
           "  --from A             write frames from frame A on (default 0)\n"
           "  --every K            write every K-th frame (default 1)\n"
           "  --exit-screen FILE   the text screen after shutdown: .bin, .txt, .ans or .png\n"
           "  --cpu 8086|286|386|v86\n"
           "                       the simulated processor (default 386); v86 is a 386 in\n"
           "                       virtual-8086 mode at I/O privilege level 3\n"
           "  --free-memory P      free conventional memory in paragraphs (default 32768)\n"
           "  --wav FILE           write the sound of the run as a mono 16-bit WAV file\n"
           "  --rate HZ            the WAV's sample rate, 4000..192000 (default 49716)\n"
           "  --vgm FILE           write the OPL2 register writes as a VGM 1.51 file\n"
           "                       (looping to the tune's second pass from --frames 8192 on)\n"
           "  --opl NAME           the OPL2 emulator for --wav and --video: nuked (default),\n"
           "                       dosbox, ken or mame\n"
           "  --video FILE         record the run as .mp4 (H.264, AAC) or .webm (VP9, Opus)\n"
           "                       through ffmpeg: 25175000/359200 fps, sound at 48 kHz\n"
           "  --video-jobs N       encode the video as N stretches side by side, 1..16,\n"
           "                       each of 3 frames at least (default: from the number\n"
           "                       of cores; 1 for short runs)\n"
           "  --size WxH           size of the video and the screenshots (default 1280x960),\n"
           "                       scaled with sharp pixels\n"
           "  --screenshot N:FILE  write frame N as a truecolour PNG at --size (repeatable)\n"
           "  --quiet              no progress bar (it shows only when stderr is a terminal)\n"
           "  --progress-at-once   draw the progress bar from the first frame, not only\n"
           "                       once the capture has lasted half a second\n"
           "  --help               show this help\n"
           "\n"
           "The exit status is the intro's return code; 1 means a file could not be\n"
           "written or ffmpeg is missing or failed; 2 means bad options (checked,\n"
           "with every output target, before the first frame); 128+N a signal N.\n";
    return usage.c_str();
}

std::string parse_capture_options(int argc, char** argv, CaptureOptions& options) {
    uint32_t frames = AD_TEXT_PASS_FRAMES;
    uint32_t esc_at = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)what;
            return argv[++i];
        };
        unsigned long n = 0;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--frames" || arg == "--esc-at" || arg == "--from" || arg == "--every") {
            const char* v = value(arg.c_str());
            if (!v) return arg + " needs a number";
            unsigned long min = (arg == "--from") ? 0 : 1;
            constexpr unsigned long max = CAPTURE_LAST_FRAME;
            if (!parse_number(v, max, n) || n < min) {
                return "invalid value '" + std::string(v) + "' for " + arg + " (a whole number from " +
                       std::to_string(min) + " to " + std::to_string(max) + ")";
            }
            if (arg == "--frames") frames = uint32_t(n);
            if (arg == "--esc-at") esc_at = uint32_t(n);
            if (arg == "--from") options.from = uint32_t(n);
            if (arg == "--every") options.every = uint32_t(n);
        } else if (arg == "--rate") {
            const char* v = value(arg.c_str());
            if (!v) return "--rate needs a sample rate in Hz";
            if (!parse_number(v, CAPTURE_MAX_RATE_HZ, n) || n < CAPTURE_MIN_RATE_HZ) {
                return "invalid value '" + std::string(v) + "' for --rate (" +
                       std::to_string(CAPTURE_MIN_RATE_HZ) + ".." + std::to_string(CAPTURE_MAX_RATE_HZ) + " Hz)";
            }
            options.wav_rate_hz = uint32_t(n);
        } else if (arg == "--opl") {
            const char* v = value(arg.c_str());
            if (!v) return "--opl needs an emulator name (" + opl_emulator_names() + ")";
            if (!is_opl_emulator(v)) {
                return "unknown OPL emulator '" + std::string(v) + "' (one of " + opl_emulator_names() + ")";
            }
            options.opl_emulator = v;
        } else if (arg == "--png" || arg == "--shadow-png" || arg == "--exit-screen" || arg == "--wav" ||
                   arg == "--vgm") {
            const char* v = value(arg.c_str());
            if (!v || !*v) return arg + " needs a path";
            if (arg == "--png") options.png_dir = v;
            if (arg == "--shadow-png") options.shadow_png_dir = v;
            if (arg == "--exit-screen") options.exit_screen_path = v;
            if (arg == "--wav") options.wav_path = v;
            if (arg == "--vgm") options.vgm_path = v;
        } else if (arg == "--video") {
            const char* v = value(arg.c_str());
            if (!v || !*v) return "--video needs a path";
            options.video_path = v;
        } else if (arg == "--video-jobs") {
            const char* v = value(arg.c_str());
            if (!v) return "--video-jobs needs a number";
            if (!parse_number(v, CAPTURE_MAX_VIDEO_JOBS, n) || n < 1) {
                return "invalid value '" + std::string(v) + "' for --video-jobs (1.." +
                       std::to_string(CAPTURE_MAX_VIDEO_JOBS) + ")";
            }
            options.video_jobs = int(n);
        } else if (arg == "--size") {
            const char* v = value(arg.c_str());
            if (!v) return "--size needs WxH";
            if (!parse_size(v, options.width, options.height)) {
                return "invalid value '" + std::string(v) + "' for --size (WxH, at most " +
                       std::to_string(CAPTURE_MAX_WIDTH) + "x" + std::to_string(CAPTURE_MAX_HEIGHT) + ")";
            }
        } else if (arg == "--screenshot") {
            const char* v = value(arg.c_str());
            std::string text = v ? v : "";
            size_t colon = text.find(':');
            Screenshot shot;
            if (colon == std::string::npos || !parse_number(text.substr(0, colon).c_str(), CAPTURE_LAST_FRAME, n) ||
                !ends_with_png(text.substr(colon + 1))) {
                return "invalid value '" + text + "' for --screenshot (N:FILE.png)";
            }
            shot.frame = uint32_t(n);
            shot.path = text.substr(colon + 1);
            options.screenshots.push_back(shot);
        } else if (arg == "--quiet" || arg == "-q") {
            options.quiet = true;
        } else if (arg == "--progress-at-once") {
            options.progress_at_once = true;
        } else if (arg == "--cpu") {
            const char* v = value(arg.c_str());
            if (!v) return "--cpu needs 8086, 286, 386 or v86";
            std::string cpu = v;
            if (cpu == "8086") {
                options.cpu = CpuModel::i8086;
            } else if (cpu == "286") {
                options.cpu = CpuModel::i286;
            } else if (cpu == "386") {
                options.cpu = CpuModel::i386;
            } else if (cpu == "v86") {
                options.cpu = CpuModel::v86;
            } else {
                return "invalid value '" + cpu + "' for --cpu (8086, 286, 386 or v86)";
            }
        } else if (arg == "--free-memory") {
            const char* v = value(arg.c_str());
            if (!v) return "--free-memory needs a number of paragraphs";
            if (!parse_number(v, 0xFFFF, n)) {
                return "invalid value '" + std::string(v) + "' for --free-memory (0..65535 paragraphs)";
            }
            options.free_paragraphs = uint16_t(n);
        } else {
            return "unknown option '" + arg + "'";
        }
    }
    options.last_frame = (esc_at != 0 && esc_at < frames) ? esc_at : frames;
    for (const Screenshot& shot : options.screenshots) {
        if (shot.frame > options.last_frame) {
            return "--screenshot " + std::to_string(shot.frame) + ": the run ends with frame " +
                   std::to_string(options.last_frame);
        }
    }
    if (options.from > options.last_frame) {
        return "--from " + std::to_string(options.from) + ": the run ends with frame " +
               std::to_string(options.last_frame);
    }
    if (options.video_jobs != 0 && options.video_path.empty()) return "--video-jobs is for --video";
    if (!options.video_path.empty()) {
        std::string e = video_format_error(options.video_path, options.width, options.height);
        if (!e.empty()) return e;
    }
    if (!options.exit_screen_path.empty()) {
        std::string e = exit_screen_format_error(options.exit_screen_path);
        if (!e.empty()) return e;
    }
    return output_conflict(options);
}

namespace {

// The same place, as far as it can be told before anything exists: the
// path with symlinks followed, made absolute and normal.
std::string place_of(const std::string& path) {
    OutputTarget target;
    // Only the place matters here: whether it may be written is reported
    // by the check of each output, and a path whose links cannot be
    // followed is compared as written.
    (void)resolve_output_target(path, target);
    const std::string real = target.real_path.empty() ? path : target.real_path;
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(real, ec), ec);
    std::string place = ec ? real : canonical.lexically_normal().string();
    while (place.size() > 1 && place.back() == '/') place.pop_back();  // "D/" is "D"
    return place;
}

}  // namespace

std::string output_conflict(const CaptureOptions& options) {
    struct Output {
        std::string option;
        std::string path;
    };
    std::vector<Output> files;
    if (!options.wav_path.empty()) files.push_back({"--wav", options.wav_path});
    if (!options.vgm_path.empty()) files.push_back({"--vgm", options.vgm_path});
    if (!options.exit_screen_path.empty()) files.push_back({"--exit-screen", options.exit_screen_path});
    if (!options.video_path.empty()) files.push_back({"--video", options.video_path});
    for (const Screenshot& shot : options.screenshots) {
        files.push_back({"--screenshot " + std::to_string(shot.frame), shot.path});
    }
    for (size_t i = 0; i < files.size(); ++i) {
        // A device or FIFO may take several outputs (/dev/null for all).
        OutputTarget target;
        if (resolve_output_target(files[i].path, target).empty() && !target.replace) continue;
        const std::string place = place_of(files[i].path);
        for (size_t j = i + 1; j < files.size(); ++j) {
            if (place_of(files[j].path) == place) {
                return files[i].option + " and " + files[j].option + " name the same file: " + files[j].path;
            }
        }
    }
    if (!options.png_dir.empty() && !options.shadow_png_dir.empty() &&
        place_of(options.png_dir) == place_of(options.shadow_png_dir)) {
        return "--png and --shadow-png name the same directory: " + options.shadow_png_dir;
    }
    return {};
}

}  // namespace mirax
