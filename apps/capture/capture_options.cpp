/*
 * Turns the command line into a CaptureOptions or one line of error text, with an empty string for
 * success. A table drives the work: each argument is looked up, the next one is taken as its value
 * where the entry needs one, and the entry's action checks and stores it. Conditions between
 * options wait until all arguments are read, so that their order on the command line does not
 * matter. The final step compares the places of the outputs, which consults the file system. A
 * failed parse leaves the options partly filled, so they are of use only after an empty result.
 */
#include "apps/capture/capture_options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <filesystem>
#include <iterator>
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
    // Null or empty text leaves `value` as it was; a failure further down leaves a partial number
    // in it, so it counts only when the result is true.
    if (!text || !*text) return false;
    value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        value = value * 10 + static_cast<unsigned long>(*c - '0');
        // Tested after each digit, so the number is within `max` before it is multiplied again.
        // With max 16, "170" stops at 17 and the rest is not read. Leading zeros pass: "007" is 7.
        if (value > max) return false;
    }
    return true;
}

// "WxH" with both sides 1 .. the largest video size.
bool parse_size(const std::string& text, int& width, int& height) {
    // The first 'x' splits the text: "1280x960" gives 1280 and 960. A second 'x' would land in the
    // height and fail there as a non-digit.
    size_t x = text.find('x');
    if (x == std::string::npos) return false;
    unsigned long w = 0;
    unsigned long h = 0;
    if (!parse_number(text.substr(0, x).c_str(), CAPTURE_MAX_WIDTH, w) ||
        !parse_number(text.substr(x + 1).c_str(), CAPTURE_MAX_HEIGHT, h) || w == 0 || h == 0) {
        return false;
    }
    // Stored only once both sides have passed, so a bad size leaves the caller's values alone.
    width = int(w);
    height = int(h);
    return true;
}

bool ends_with_png(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    // Through unsigned char, because tolower is undefined for the negative values a plain char may
    // have, such as the bytes of a UTF-8 name.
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
        "  --frames N           run at most N frames (default " +
        std::to_string(AD_TEXT_PASS_FRAMES) +
        "), then press Esc\n"
        "  --esc-at N           press Esc in frame N, so that frame N is the last\n"
        "  --key N:CODE[,CODE...]\n"
        "                       the keyboard sends these set-1 scan codes (hex: 1e,9e\n"
        "                       is a tap of A) before frame N (repeatable); each waits\n"
        "                       in port 60h until the intro has read it, and the Esc\n"
        "                       of --frames and --esc-at waits behind them\n"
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
        "                       through ffmpeg: 25175000/359200 fps, sound at 48 kHz;\n"
        "                       into a pipe (/dev/stdout) an .mp4 is fragmented\n"
        "  --video-format mp4|webm\n"
        "                       the container, for a name that does not end in it\n"
        "  --video-jobs N       encode the video as N stretches side by side, 1..16,\n"
        "                       each of 3 frames at least (default: from the number\n"
        "                       of cores; 1 for short runs); never more than the free\n"
        "                       memory holds\n"
        "  --size WxH           size of the video and the screenshots (default 1280x960),\n"
        "                       scaled with sharp pixels; a video's sides must be even\n"
        "  --screenshot N:FILE  write frame N as a truecolour PNG at --size (repeatable)\n"
        "  --quiet              no progress bar (it shows only when stderr is a terminal)\n"
        "  --progress-at-once   draw the progress bar from the first frame, not only\n"
        "                       once the capture has lasted half a second\n"
        "  --help               show this help\n"
        "  --version            show the version\n"
        "\n"
        "The exit status is the intro's return code; 1 means a file could not be\n"
        "written or ffmpeg is missing or failed; 2 means bad options (checked,\n"
        "with every output target, before the first frame); 128+N a signal N.\n";
    // The string is static, so the pointer stays valid after the return. Only the default of
    // --frames is computed; limits such as 4000..192000 are plain text and have to be changed
    // along with their constants.
    return usage.c_str();
}

namespace {

struct CpuName {
    const char* name;
    CpuModel model;
};
// Both the lookup of --cpu and its error message read this table, so a new row reaches both; the
// help text is separate.
constexpr CpuName CPU_NAMES[] = {
    {"8086", CpuModel::i8086},
    {"286", CpuModel::i286},
    {"386", CpuModel::i386},
    {"v86", CpuModel::v86},
};

// "8086, 286, 386 or v86"
std::string cpu_names() {
    std::string names;
    const size_t count = std::size(CPU_NAMES);
    for (size_t i = 0; i < count; ++i) {
        // The separator goes before each name but the first, and the last one gets " or ": with
        // four names, i = 3 adds " or v86".
        if (i > 0) names += (i + 1 == count) ? " or " : ", ";
        names += CPU_NAMES[i].name;
    }
    return names;
}

// What the arguments fill in besides the options themselves.
struct Parse {
    // The actions write straight into the caller's options through this reference.
    CaptureOptions& options;
    // --frames and --esc-at are kept apart here until both are known, then merged into last_frame.
    uint32_t frames = AD_TEXT_PASS_FRAMES;
    // 0 means not given, which is unambiguous because --esc-at accepts frames from 1 only.
    uint32_t esc_at = 0;
};

// A frame number for `option`, from `min` on: "" or the error.
std::string frame_number(const char* option, const char* v, unsigned long min, uint32_t& into) {
    unsigned long n = 0;
    // parse_number enforces the upper limit, the second test the lower one. `into` is written only
    // after both, so an error keeps the former value.
    if (!parse_number(v, CAPTURE_LAST_FRAME, n) || n < min) {
        return "invalid value '" + std::string(v) + "' for " + option + " (a whole number from " + std::to_string(min) +
               " to " + std::to_string(CAPTURE_LAST_FRAME) + ")";
    }
    // Loses nothing: CAPTURE_LAST_FRAME fits in 32 bits.
    into = uint32_t(n);
    return {};
}

// N:CODE[,CODE...] of --key, the codes one or two hex digits: "" or the error.
std::string key_codes(const char* v, std::vector<CaptureKey>& into) {
    const std::string text = v;
    // Built before any check, since a bad frame and a bad code give the same message.
    const std::string error =
        "invalid value '" + text + "' for --key (N:CODE[,CODE...], a frame from 1 and " + "set-1 scan codes in hex)";
    const size_t colon = text.find(':');
    unsigned long frame = 0;
    if (colon == std::string::npos || !parse_number(text.substr(0, colon).c_str(), CAPTURE_LAST_FRAME, frame) ||
        frame < 1) {
        return error;
    }
    // `<=` lets the loop see the empty code after a trailing comma, so "5:" and "5:1e," are
    // errors. For "5:1e,9e" (7 characters) `at` is 2, then 5, then 8, which ends the loop.
    for (size_t at = colon + 1; at <= text.size();) {
        // Without a further comma find returns npos, and min turns that into the end of the text.
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::string code = text.substr(at, comma - at);
        // The empty test is needed by itself, because all_of is true for an empty range. One or
        // two hex digits also guarantee that stoul below does not throw and that its result, at
        // most FF, fits in a byte.
        if (code.empty() || code.size() > 2 || !std::all_of(code.begin(), code.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c));
            })) {
            return error;
        }
        // Appended, so repeated --key options add up. Codes ahead of a bad one stay in the list,
        // which is harmless only because the error ends the parse.
        into.push_back({uint32_t(frame), uint8_t(std::stoul(code, nullptr, 16))});
        at = comma + 1;
    }
    return {};
}

// A path for an output: never empty.
std::string output_path(const char* option, const char* v, std::string& into) {
    // An empty path in the options means that the output is off, so storing one would silently
    // drop the output asked for.
    if (!*v) return std::string(option) + " needs a path";
    into = v;
    return {};
}

// One option: its name (and short name), what it is missing when its value
// is (nullptr: it takes none), whether it may be given only once (an
// output: a second one would silently win), and what it does with its
// value; the action returns "" or the error. `choices`, where the value is
// one of a list, names them for the message.
struct OptionEntry {
    const char* name;
    const char* short_name;
    // Serves as a flag and as message text: "a path" makes "--wav needs a path".
    const char* needs;
    bool once;
    // A plain function pointer, so the table's lambdas cannot capture; what they change is reached
    // through `p`.
    std::string (*apply)(Parse& p, const char* value);
    std::string (*choices)() = nullptr;
};

// The address of an entry also identifies its option when repeats are looked for. Where repeats
// are allowed, the last value wins, except for --key and --screenshot, which collect theirs.
const OptionEntry OPTIONS[] = {
    {"--help", "-h", nullptr, false,
     [](Parse& p, const char*) {
         // Only a flag: parsing goes on, and a bad option after --help is still reported.
         p.options.help = true;
         return std::string();
     }},
    {"--version", nullptr, nullptr, false,
     [](Parse& p, const char*) {
         p.options.version = true;
         return std::string();
     }},
    {"--quiet", "-q", nullptr, false,
     [](Parse& p, const char*) {
         p.options.quiet = true;
         return std::string();
     }},
    {"--progress-at-once", nullptr, nullptr, false,
     [](Parse& p, const char*) {
         p.options.progress_at_once = true;
         return std::string();
     }},
    {"--frames", nullptr, "a number", false,
     [](Parse& p, const char* v) { return frame_number("--frames", v, 1, p.frames); }},
    {"--esc-at", nullptr, "a number", false,
     [](Parse& p, const char* v) { return frame_number("--esc-at", v, 1, p.esc_at); }},
    {"--key", nullptr, "N:CODE[,CODE...]", false, [](Parse& p, const char* v) { return key_codes(v, p.options.keys); }},
    {"--from", nullptr, "a number", false,
     [](Parse& p, const char* v) { return frame_number("--from", v, 0, p.options.from); }},
    {"--every", nullptr, "a number", false,
     [](Parse& p, const char* v) { return frame_number("--every", v, 1, p.options.every); }},
    {"--rate", nullptr, "a sample rate in Hz", false,
     [](Parse& p, const char* v) {
         unsigned long n = 0;
         if (!parse_number(v, CAPTURE_MAX_RATE_HZ, n) || n < CAPTURE_MIN_RATE_HZ) {
             return "invalid value '" + std::string(v) + "' for --rate (" + std::to_string(CAPTURE_MIN_RATE_HZ) + ".." +
                    std::to_string(CAPTURE_MAX_RATE_HZ) + " Hz)";
         }
         p.options.wav_rate_hz = uint32_t(n);
         return std::string();
     }},
    {"--opl", nullptr, "an emulator name", false,
     [](Parse& p, const char* v) {
         // Checked before it is stored, so opl_emulator holds either its default or an accepted
         // name.
         if (!is_opl_emulator(v)) {
             return "unknown OPL emulator '" + std::string(v) + "' (one of " + opl_emulator_names() + ")";
         }
         p.options.opl_emulator = v;
         return std::string();
     },
     opl_emulator_names},
    {"--png", nullptr, "a path", true,
     [](Parse& p, const char* v) { return output_path("--png", v, p.options.png_dir); }},
    {"--shadow-png", nullptr, "a path", true,
     [](Parse& p, const char* v) { return output_path("--shadow-png", v, p.options.shadow_png_dir); }},
    {"--exit-screen", nullptr, "a path", true,
     [](Parse& p, const char* v) { return output_path("--exit-screen", v, p.options.exit_screen_path); }},
    {"--wav", nullptr, "a path", true,
     [](Parse& p, const char* v) { return output_path("--wav", v, p.options.wav_path); }},
    {"--vgm", nullptr, "a path", true,
     [](Parse& p, const char* v) { return output_path("--vgm", v, p.options.vgm_path); }},
    {"--video", nullptr, "a path", true,
     [](Parse& p, const char* v) { return output_path("--video", v, p.options.video_path); }},
    {"--video-format", nullptr, "mp4 or webm", false,
     [](Parse& p, const char* v) {
         const std::string format = v;
         // Exact lower-case words only. How the format agrees with the file name is left until all
         // options are read, as --video may come later.
         if (format != "mp4" && format != "webm")
             return "invalid value '" + format + "' for --video-format (mp4 or webm)";
         p.options.video_format = format;
         return std::string();
     }},
    {"--video-jobs", nullptr, "a number", false,
     [](Parse& p, const char* v) {
         unsigned long n = 0;
         // 0 is refused because video_jobs uses it for "chosen from the cores", and the check
         // after the loop reads it as not given.
         if (!parse_number(v, CAPTURE_MAX_VIDEO_JOBS, n) || n < 1) {
             return "invalid value '" + std::string(v) + "' for --video-jobs (1.." +
                    std::to_string(CAPTURE_MAX_VIDEO_JOBS) + ")";
         }
         p.options.video_jobs = int(n);
         return std::string();
     }},
    {"--size", nullptr, "WxH", false,
     [](Parse& p, const char* v) {
         // Odd sides pass here, since a screenshot may have them; the size goes to the video's own
         // check once the loop is done.
         if (!parse_size(v, p.options.width, p.options.height)) {
             return "invalid value '" + std::string(v) + "' for --size (WxH, at most " +
                    std::to_string(CAPTURE_MAX_WIDTH) + "x" + std::to_string(CAPTURE_MAX_HEIGHT) + ")";
         }
         return std::string();
     }},
    {"--screenshot", nullptr, "N:FILE.png", false,
     [](Parse& p, const char* v) {
         const std::string text = v;
         // The first colon splits, so the path may contain more: "10:a:b.png" is frame 10 and the
         // file "a:b.png".
         const size_t colon = text.find(':');
         unsigned long n = 0;
         // Frame 0 is allowed here, unlike for --key. The npos test has to come first, because the
         // pieces cut below depend on a real colon.
         if (colon == std::string::npos || !parse_number(text.substr(0, colon).c_str(), CAPTURE_LAST_FRAME, n) ||
             !ends_with_png(text.substr(colon + 1))) {
             return "invalid value '" + text + "' for --screenshot (N:FILE.png)";
         }
         p.options.screenshots.push_back({uint32_t(n), text.substr(colon + 1)});
         return std::string();
     }},
    {"--cpu", nullptr, "a processor", false,
     [](Parse& p, const char* v) {
         for (const CpuName& cpu : CPU_NAMES) {
             if (std::strcmp(v, cpu.name) == 0) {
                 p.options.cpu = cpu.model;
                 return std::string();
             }
         }
         return "invalid value '" + std::string(v) + "' for --cpu (" + cpu_names() + ")";
     },
     cpu_names},
    {"--free-memory", nullptr, "a number of paragraphs", false,
     [](Parse& p, const char* v) {
         unsigned long n = 0;
         // 0 is a valid amount, and the limit is what 16 bits hold, so the cast below is exact. A
         // paragraph is 16 bytes: 32768 of them are 512 KiB.
         if (!parse_number(v, 0xFFFF, n)) {
             return "invalid value '" + std::string(v) + "' for --free-memory (0..65535 paragraphs)";
         }
         p.options.free_paragraphs = uint16_t(n);
         return std::string();
     }},
};

const OptionEntry* find_option(const std::string& arg) {
    for (const OptionEntry& entry : OPTIONS) {
        // The whole argument must match, so "--wav=x" is unknown. short_name is tested for null
        // first, as a std::string must not be compared with a null pointer.
        if (arg == entry.name || (entry.short_name && arg == entry.short_name)) return &entry;
    }
    return nullptr;
}

}  // namespace

std::string capture_version() { return std::string("mirax-capture ") + MIRAX_VERSION; }

std::string parse_capture_options(int argc, char** argv, CaptureOptions& options) {
    Parse p{options};
    std::vector<const OptionEntry*> given;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const OptionEntry* entry = find_option(arg);
        if (!entry) {
            // A lone "-" is no option and gets the message for stray arguments.
            if (arg.size() > 1 && arg[0] == '-') return "unknown option '" + arg + "'";
            return "unexpected argument '" + arg + "' (every value follows its option)";
        }
        // Comes before the value is taken, so a repeated output is reported as such even when its
        // value is missing.
        if (entry->once && std::find(given.begin(), given.end(), entry) != given.end()) {
            return std::string(entry->name) + " given twice (one file each)";
        }
        given.push_back(entry);
        // Options without a value get an empty string, not null.
        const char* value = "";
        if (entry->needs) {
            if (i + 1 >= argc) {
                std::string error = std::string(entry->name) + " needs " + entry->needs;
                return entry->choices ? error + " (" + entry->choices() + ")" : error;
            }
            // The next argument is the value whatever it looks like, even with a leading '-'.
            // Advancing `i` keeps the loop from reading it as an option.
            value = argv[++i];
        }
        std::string error = entry->apply(p, value);
        if (!error.empty()) return error;
    }
    // The earlier of the two ends the run: 100 and 40 give 40, 100 and 200 give 100. The checks
    // below compare with this result, so it has to be set first.
    options.last_frame = (p.esc_at != 0 && p.esc_at < p.frames) ? p.esc_at : p.frames;
    for (const Screenshot& shot : options.screenshots) {
        // A later frame would not be reached, so it is an error rather than a file that silently
        // fails to appear. The last frame itself is allowed, here and in the two checks below.
        if (shot.frame > options.last_frame) {
            return "--screenshot " + std::to_string(shot.frame) + ": the run ends with frame " +
                   std::to_string(options.last_frame);
        }
    }
    for (const CaptureKey& key : options.keys) {
        if (key.frame > options.last_frame) {
            return "--key " + std::to_string(key.frame) + ": the run ends with frame " +
                   std::to_string(options.last_frame);
        }
    }
    if (options.from > options.last_frame) {
        return "--from " + std::to_string(options.from) + ": the run ends with frame " +
               std::to_string(options.last_frame);
    }
    // Relies on the defaults, 0 and an empty format, to tell whether these options were given.
    if (options.video_jobs != 0 && options.video_path.empty()) return "--video-jobs is for --video";
    if (!options.video_format.empty() && options.video_path.empty()) return "--video-format is for --video";
    if (!options.video_path.empty()) {
        std::string e = video_format_error(options.video_path, options.video_format, options.width, options.height);
        if (!e.empty()) return e;
    }
    if (!options.exit_screen_path.empty()) {
        std::string e = exit_screen_format_error(options.exit_screen_path);
        if (!e.empty()) return e;
    }
    // Comes last because it needs the complete set of outputs; its answer is the result of the
    // parse.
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
    // An empty real_path means that no target was found, and the path as typed stands in for it.
    const std::string real = target.real_path.empty() ? path : target.real_path;
    std::error_code ec;
    // weakly_canonical accepts a path whose end does not exist yet, as is usual for an output.
    // Made absolute first, "out.wav" and "./out.wav" come to the same text.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(real, ec), ec);
    // On failure the comparison falls back to the unnormalised path.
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
    // Each path travels with its option's name for the message. Directories are not in this list;
    // they are compared with each other at the end.
    std::vector<Output> files;
    if (!options.wav_path.empty()) files.push_back({"--wav", options.wav_path});
    if (!options.vgm_path.empty()) files.push_back({"--vgm", options.vgm_path});
    if (!options.exit_screen_path.empty()) files.push_back({"--exit-screen", options.exit_screen_path});
    if (!options.video_path.empty()) files.push_back({"--video", options.video_path});
    for (const Screenshot& shot : options.screenshots) {
        // The frame number tells several screenshots apart in the message.
        files.push_back({"--screenshot " + std::to_string(shot.frame), shot.path});
    }
    for (size_t i = 0; i < files.size(); ++i) {
        // A device or FIFO may take several outputs (/dev/null for all).
        OutputTarget target;
        // Skipped only when the target resolved and is not to be replaced; one that failed to
        // resolve is still compared. Testing the earlier file is enough, since a later one at the
        // same place is the same device.
        if (resolve_output_target(files[i].path, target).empty() && !target.replace) continue;
        const std::string place = place_of(files[i].path);
        // Starting after `i` takes each pair once and does not compare a file with itself.
        for (size_t j = i + 1; j < files.size(); ++j) {
            if (place_of(files[j].path) == place) {
                return files[i].option + " and " + files[j].option + " name the same file: " + files[j].path;
            }
        }
    }
    // Both directories would get the same frame-NNNNNN.png names, so one picture would overwrite
    // the other.
    if (!options.png_dir.empty() && !options.shadow_png_dir.empty() &&
        place_of(options.png_dir) == place_of(options.shadow_png_dir)) {
        return "--png and --shadow-png name the same directory: " + options.shadow_png_dir;
    }
    return {};
}

}  // namespace mirax
