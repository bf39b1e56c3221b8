#include "apps/capture/ffmpeg_command.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "files/path_extension.h"
#include "picture/sharp_scale.h"

namespace mirax {

namespace {

// The colours as the filter makes them and as the file says they are: the
// RGB-to-YUV step uses the BT.601 matrix into the limited ("tv") range, and
// the RGB it starts from is the capture's sRGB (BT.709 primaries, the sRGB
// transfer curve). Without the tags players guess, and some guess BT.709
// for anything this large.
constexpr const char* FILTER_MATRIX = "bt601";
constexpr const char* FILTER_RANGE = "tv";
constexpr const char* COLOUR_TAGS[] = {"-colorspace",      "smpte170m", "-color_range", "tv",
                                       "-color_primaries", "bt709",     "-color_trc",   "iec61966-2-1"};

// x264 would give its lookahead one thread at this preset, and that thread
// would set the pace: four keep up with the encoding threads.
constexpr const char* H264_ARGS[] = {"-c:v", "libx264", "-preset", "veryfast", "-crf", "16", "-x264-params"};
constexpr int H264_LOOKAHEAD_THREADS = 4;
// A large frame: its frame threads bounded (x264_threads), a lookahead of
// five frames instead of ten and no frames held between the lookahead and
// the encoding threads (sync-lookahead 0). At 7680x4320 one encoder then
// holds 3.8 GB with 8 threads instead of 8.3 GB with 22
// (docs/measurements.md).
constexpr int LARGE_FRAME_RC_LOOKAHEAD = 5;
constexpr const char* PIXEL_FORMAT_ARGS[] = {"-pix_fmt", "yuv420p"};
// What one encoder holds, in frames of the video's size (yuv420p, one and
// a half bytes a pixel) and beside them, each above the most measured at
// 7680x4320: x264 at its defaults 167 frames, bounded 72, VP9 78; ffmpeg
// and the libraries themselves about 150 MB.
constexpr uint64_t H264_FRAMES_HELD = 175;
constexpr uint64_t H264_LARGE_FRAMES_HELD = 80;
constexpr uint64_t VP9_FRAMES_HELD = 85;
constexpr uint64_t ENCODER_BASE_BYTES = 200u << 20;
// libvpx's realtime mode at speed 6 keeps up with the frames; its default
// (good quality at speed 0) is several times slower for a slightly closer
// picture. Four tile columns (the most 1280 pixels allow) and
// row multithreading spread each frame over the threads.
constexpr const char* VP9_ARGS[] = {"-c:v",          "libvpx-vp9", "-crf",      "24", "-b:v",     "0",
                                    "-deadline",     "realtime",   "-cpu-used", "6",  "-row-mt",  "1",
                                    "-tile-columns", "2",          "-threads",  "8",  "-pix_fmt", "yuv420p"};
constexpr const char* AAC_ARGS[] = {"-c:a", "aac"};
// An .mp4 file gets its index moved to the front once it is complete, which
// reads the file back; a stream cannot be read back, so it is fragmented,
// a fragment from each key frame. The index waits for the first fragment
// (delay_moov), so that it holds the edit lists that start the picture and
// the sound at the time they have in a file (without them the picture
// would start two frames late, behind x264's B-frame delay).
constexpr const char* MP4_FILE_ARGS[] = {"-movflags", "+faststart", "-f", "mp4"};
constexpr const char* MP4_STREAM_ARGS[] = {"-movflags", "+frag_keyframe+delay_moov+default_base_moof", "-f", "mp4"};
constexpr const char* OPUS_ARGS[] = {"-c:a", "libopus"};

// The start of every command: no prompts, no banner, errors only, and
// -xerror so that an error ends the run (by default it goes on and may
// still exit 0).
constexpr const char* QUIET_ARGS[] = {"ffmpeg",    "-nostdin", "-hide_banner", "-nostats",
                                      "-loglevel", "error",    "-xerror",      "-y"};

template <size_t N>
void append(std::vector<std::string>& args, const char* const (&more)[N]) {
    for (const char* a : more) args.push_back(a);
}

void append(std::vector<std::string>& args, std::initializer_list<const char*> more) {
    for (const char* a : more) args.push_back(a);
}

bool is_mp4(const VideoSettings& settings) { return video_extension(settings) == ".mp4"; }

// The sound input's description: raw, so ffmpeg need not probe it.
void append_sound_input(std::vector<std::string>& args, const VideoSettings& settings, const std::string& input) {
    append(args, {"-probesize", "32", "-analyzeduration", "0", "-thread_queue_size", "1024", "-f", "s16le", "-ar"});
    args.push_back(std::to_string(settings.audio_rate_hz));
    append(args, {"-ac", "1", "-i"});
    args.push_back(input);
}

void append_sound_output(std::vector<std::string>& args, const VideoSettings& settings, EncodeOutput kind) {
    if (is_mp4(settings)) {
        append(args, AAC_ARGS);
        append(args, {"-b:a"});
        args.push_back(std::to_string(AAC_BITS_PER_S / 1000) + "k");
        if (kind == EncodeOutput::stream) {
            append(args, MP4_STREAM_ARGS);
        } else {
            append(args, MP4_FILE_ARGS);
        }
    } else {
        append(args, OPUS_ARGS);
        append(args, {"-b:a"});
        args.push_back(std::to_string(OPUS_BITS_PER_S / 1000) + "k");
        append(args, {"-f", "webm"});
    }
}

// A name inside one of the concat demuxer's quoted strings: a quote ends
// the string, so it is written as quote, escaped quote, quote.
std::string concat_quoted(const std::string& name) {
    std::string quoted = "'";
    for (char c : name) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace

std::string sharp_scale_filter(const VideoSettings& settings) {
    ScaleSize factor =
        integer_prescale(settings.picture_width, settings.picture_height, settings.width, settings.height);
    const int wide = settings.picture_width * factor.width;
    const int tall = settings.picture_height * factor.height;
    // The nearest-neighbour step keeps the pixels square-edged and the
    // linear step blends only their seams, as SharpScaler does (in RGB, to
    // within one level). The colours become YUV between the two: from
    // 640x400 up every source pixel is a block of at least 2x2 there, so
    // halving the colour planes loses nothing, and the linear step then works
    // on a quarter of the colour samples, which keeps more of the picture
    // than converting after it and costs ffmpeg less time.
    std::string filter = "scale=" + std::to_string(wide) + ":" + std::to_string(tall) +
                         ":flags=neighbor:out_color_matrix=" + FILTER_MATRIX + ":out_range=" + FILTER_RANGE +
                         ",format=yuv420p";
    if (wide != settings.width || tall != settings.height) {
        filter +=
            ",scale=" + std::to_string(settings.width) + ":" + std::to_string(settings.height) + ":flags=bilinear";
    }
    return filter;
}

bool is_large_frame(int width, int height) { return uint64_t(width) * uint64_t(height) > LARGE_FRAME_PIXELS; }

uint64_t encoder_memory_bytes(const VideoSettings& settings) {
    const uint64_t frame_bytes = uint64_t(settings.width) * uint64_t(settings.height) * 3 / 2;
    uint64_t held = VP9_FRAMES_HELD;
    if (is_mp4(settings))
        held = is_large_frame(settings.width, settings.height) ? H264_LARGE_FRAMES_HELD : H264_FRAMES_HELD;
    return ENCODER_BASE_BYTES + frame_bytes * held;
}

std::string video_extension(const VideoSettings& settings) {
    return settings.format.empty() ? lower_extension(settings.path) : "." + settings.format;
}

std::string video_format_error(const std::string& path, const std::string& format, int width, int height) {
    const std::string named = lower_extension(path);
    const bool name_says = named == ".mp4" || named == ".webm";
    if (!format.empty() && name_says && named != "." + format) {
        return path + ": the name says " + named.substr(1) + ", --video-format says " + format;
    }
    if (format.empty() && !name_says) return path + ": unknown video format (use .mp4 or .webm, or --video-format)";
    // yuv420p halves the colour planes in both directions.
    if (width < 2 || height < 2 || width % 2 || height % 2 || width > 7680 || height > 4320) {
        return "video size must be even and between 2x2 and 7680x4320";
    }
    return {};
}

std::vector<std::string> encode_command(const VideoSettings& settings, EncodeOutput kind, const std::string& output) {
    const bool stretch = kind == EncodeOutput::stretch;
    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", settings.picture_width, settings.picture_height);
    char rate[32];
    std::snprintf(rate, sizeof rate, "%u/%u", settings.rate_numerator, settings.rate_denominator);
    // Both inputs are fully described, so ffmpeg need not probe them: with
    // its default probe size it would wait for seconds of sound before
    // reading on, while the sound only comes with the frames.
    std::vector<std::string> args;
    append(args, QUIET_ARGS);
    append(args, {"-probesize", "32", "-analyzeduration", "0", "-thread_queue_size", "64", "-f", "rawvideo", "-pix_fmt",
                  "rgb24", "-s"});
    args.push_back(size);
    args.push_back("-framerate");
    args.push_back(rate);
    args.push_back("-i");
    args.push_back("pipe:0");
    if (!stretch) append_sound_input(args, settings, "pipe:3");
    append(args, {"-map", "0:v"});
    if (!stretch) {
        append(args, {"-map", "1:a"});
    }
    args.push_back("-vf");
    args.push_back(sharp_scale_filter(settings));
    if (is_mp4(settings)) {
        append(args, H264_ARGS);
        std::string params = "lookahead-threads=";
        if (is_large_frame(settings.width, settings.height) && settings.x264_threads > 0) {
            const int threads = settings.x264_threads;
            params += std::to_string(std::min(H264_LOOKAHEAD_THREADS, threads)) +
                      ":threads=" + std::to_string(threads) +
                      ":rc-lookahead=" + std::to_string(LARGE_FRAME_RC_LOOKAHEAD) + ":sync-lookahead=0";
        } else {
            params += std::to_string(H264_LOOKAHEAD_THREADS);
        }
        args.push_back(params);
        append(args, PIXEL_FORMAT_ARGS);
    } else {
        append(args, VP9_ARGS);
    }
    append(args, COLOUR_TAGS);
    if (stretch) {
        append(args, {"-an", "-f", is_mp4(settings) ? "mp4" : "webm"});
    } else {
        append_sound_output(args, settings, kind);
    }
    // The file protocol takes the rest as a plain name: no name can be read
    // as an option ("-x.mp4") or another protocol ("d:e/v.mp4").
    args.push_back("file:" + output);
    return args;
}

std::vector<std::string> join_command(const VideoSettings& settings, const std::string& list_path,
                                      const std::string& sound_path, const std::string& output) {
    std::vector<std::string> args;
    append(args, QUIET_ARGS);
    append(args, {"-f", "concat", "-safe", "0", "-i"});
    args.push_back("file:" + list_path);
    append_sound_input(args, settings, "file:" + sound_path);
    append(args, {"-map", "0:v", "-map", "1:a", "-c:v", "copy"});
    append_sound_output(args, settings, EncodeOutput::file);
    args.push_back("file:" + output);
    return args;
}

std::string concat_list(const std::vector<VideoStretchFile>& parts, uint32_t rate_numerator,
                        uint32_t rate_denominator) {
    // The time of frame n in microseconds, to the nearest.
    auto frame_us = [&](uint64_t n) { return (n * rate_denominator * 1000000u + rate_numerator / 2) / rate_numerator; };
    std::string list = "ffconcat version 1.0\n";
    uint64_t first = 0;
    for (const VideoStretchFile& part : parts) {
        const uint64_t us = frame_us(first + part.frames) - frame_us(first);
        first += part.frames;
        char duration[48];
        std::snprintf(duration, sizeof duration, "duration %llu.%06llu\n", (unsigned long long)(us / 1000000),
                      (unsigned long long)(us % 1000000));
        // The file protocol again, so that no name is read as another one.
        list += "file " + concat_quoted("file:" + part.path) + "\n" + duration;
    }
    return list;
}

}  // namespace mirax
