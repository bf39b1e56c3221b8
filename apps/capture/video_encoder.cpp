#include "apps/capture/video_encoder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apps/capture/video_file_check.h"
#include "files/path_extension.h"
#include "files/replace_file.h"
#include "picture/sharp_scale.h"

extern char** environ;

namespace mirax {

namespace {

// Unsent data that may pile up before add_frame waits for ffmpeg to read:
// about twenty 320x200 frames, enough to keep ffmpeg busy, little enough
// that the capture's progress stays the encoder's.
constexpr size_t MAX_PENDING_BYTES = 4u << 20;

}  // namespace

std::string sharp_scale_filter(const VideoSettings& settings) {
    ScaleSize factor = integer_prescale(settings.picture_width, settings.picture_height, settings.width, settings.height);
    const int wide = settings.picture_width * factor.width;
    const int tall = settings.picture_height * factor.height;
    // The nearest-neighbour step keeps the pixels square-edged and the
    // linear step blends only their seams, as SharpScaler does (in RGB, to
    // within one level). The colours become YUV between the two: from
    // 640x400 up every source pixel is a block of at least 2x2 there, so
    // halving the colour planes loses nothing, and the linear step then works
    // on a quarter of the colour samples. Against --screenshot this keeps
    // more than converting after the linear step (42 against 39 dB PSNR at
    // 1280x960 before encoding) and costs ffmpeg a third of the time.
    std::string filter = "scale=" + std::to_string(wide) + ":" + std::to_string(tall) + ":flags=neighbor,format=yuv420p";
    if (wide != settings.width || tall != settings.height) {
        filter += ",scale=" + std::to_string(settings.width) + ":" + std::to_string(settings.height) + ":flags=bilinear";
    }
    return filter;
}

std::string find_ffmpeg() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/ffmpeg";
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return {};
}

std::string video_format_error(const std::string& path, int width, int height) {
    std::string ext = lower_extension(path);
    if (ext != ".mp4" && ext != ".webm") return path + ": unknown video format (use .mp4 or .webm)";
    // yuv420p halves the colour planes in both directions.
    if (width < 2 || height < 2 || width % 2 || height % 2 || width > 7680 || height > 4320) {
        return "video size must be even and between 2x2 and 7680x4320";
    }
    return {};
}

std::string check_video_settings(const VideoSettings& settings) {
    std::string error = video_format_error(settings.path, settings.width, settings.height);
    if (!error.empty()) return error;
    if (settings.ffmpeg_path.empty() && find_ffmpeg().empty()) {
        return "ffmpeg not found: video export needs Debian's ffmpeg package (apt-get install ffmpeg)";
    }
    return {};
}

VideoEncoder::~VideoEncoder() { abort(); }

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks again at ffmpeg's messages, its exit and its file.
constexpr int POLL_SLICE_MS = 100;
// ffmpeg's messages kept for the error line; the first one names the cause.
constexpr size_t MAX_MESSAGE_BYTES = 4096;

bool make_pipe(int fds[2]) { return pipe2(fds, O_CLOEXEC) == 0; }

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

int64_t elapsed_ms(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

std::string exit_description(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "ended";
}

}  // namespace

namespace {

// x264 would give its lookahead one thread at this preset, and that thread
// would set the pace: four keep up with the encoding threads.
constexpr const char* H264_ARGS[] = {"-c:v", "libx264", "-preset", "veryfast", "-crf", "16", "-x264-params",
                                     "lookahead-threads=4", "-pix_fmt", "yuv420p"};
constexpr const char* VP9_ARGS[] = {"-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0", "-row-mt", "1", "-pix_fmt", "yuv420p"};
constexpr const char* AAC_ARGS[] = {"-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", "-f", "mp4"};
constexpr const char* OPUS_ARGS[] = {"-c:a", "libopus", "-b:a", "160k", "-f", "webm"};

template <size_t N>
void append(std::vector<std::string>& args, const char* const (&more)[N]) {
    for (const char* a : more) args.push_back(a);
}

// The sound input's description: raw, so ffmpeg need not probe it.
void append_sound_input(std::vector<std::string>& args, const VideoSettings& settings, const std::string& input) {
    for (const char* a : {"-probesize", "32", "-analyzeduration", "0", "-thread_queue_size", "1024", "-f", "s16le",
                          "-ar"}) {
        args.push_back(a);
    }
    args.push_back(std::to_string(settings.audio_rate_hz));
    for (const char* a : {"-ac", "1", "-i"}) args.push_back(a);
    args.push_back(input);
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

std::string concat_list(const std::vector<VideoStretchFile>& parts, uint32_t rate_numerator, uint32_t rate_denominator) {
    // The time of frame n in microseconds, to the nearest.
    auto frame_us = [&](uint64_t n) {
        return (n * rate_denominator * 1000000u + rate_numerator / 2) / rate_numerator;
    };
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

std::string VideoEncoder::open(const VideoSettings& settings) {
    abort();
    std::string error = check_video_settings(settings);
    if (!error.empty()) return error;
    settings_ = settings;
    messages_.clear();
    if (settings.stretch_path.empty()) {
        OutputTarget target;
        error = resolve_output_target(settings.path, target);
        if (!error.empty()) return settings.path + ": " + error;
        target_path_ = target.real_path;
        replace_ = target.replace;
        output_path_ = replace_ ? temporary_path_beside(target_path_) : target_path_;
    } else {
        target_path_ = output_path_ = settings.stretch_path;
        replace_ = true;
    }
    std::string ffmpeg = settings.ffmpeg_path.empty() ? find_ffmpeg() : settings.ffmpeg_path;

    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", settings.picture_width, settings.picture_height);
    char rate[32];
    std::snprintf(rate, sizeof rate, "%u/%u", settings.rate_numerator, settings.rate_denominator);
    // Both inputs are fully described, so ffmpeg need not probe them: with
    // its default probe size it would wait for seconds of sound before
    // reading on, while the sound only comes with the frames. -xerror makes
    // an error end the run (by default it goes on and may still exit 0).
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-loglevel", "error",
                                     "-xerror", "-y", "-probesize", "32", "-analyzeduration", "0",
                                     "-thread_queue_size", "64", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size,
                                     "-framerate", rate, "-i", "pipe:0"};
    if (settings.stretch_path.empty()) append_sound_input(args, settings, "pipe:3");
    for (const char* a : {"-map", "0:v"}) args.push_back(a);
    if (settings.stretch_path.empty()) {
        for (const char* a : {"-map", "1:a"}) args.push_back(a);
    }
    args.push_back("-vf");
    args.push_back(sharp_scale_filter(settings));
    const bool mp4 = lower_extension(settings.path) == ".mp4";
    if (mp4) {
        append(args, H264_ARGS);
    } else {
        append(args, VP9_ARGS);
    }
    if (settings.stretch_path.empty()) {
        if (mp4) {
            append(args, AAC_ARGS);
        } else {
            append(args, OPUS_ARGS);
        }
    } else {
        for (const char* a : {"-an", "-f", mp4 ? "mp4" : "webm"}) args.push_back(a);
    }
    return start(std::move(args), ffmpeg);
}

std::string VideoEncoder::join(const VideoSettings& settings, const std::vector<VideoStretchFile>& parts,
                               const std::string& sound_path) {
    abort();
    std::string error = check_video_settings(settings);
    if (!error.empty()) return error;
    settings_ = settings;
    settings_.stretch_path.clear();
    messages_.clear();
    OutputTarget target;
    error = resolve_output_target(settings.path, target);
    if (!error.empty()) return settings.path + ": " + error;
    target_path_ = target.real_path;
    replace_ = target.replace;
    output_path_ = replace_ ? temporary_path_beside(target_path_) : target_path_;
    std::string ffmpeg = settings.ffmpeg_path.empty() ? find_ffmpeg() : settings.ffmpeg_path;

    const std::string list = concat_list(parts, settings.rate_numerator, settings.rate_denominator);
    list_path_ = temporary_path_beside(target_path_) + "-list.txt";
    list_slot_ = remove_on_exit(list_path_);
    error = write_file_replacing(list_path_, list);
    if (!error.empty()) {
        abort();
        return error;
    }
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-loglevel", "error",
                                     "-xerror", "-y", "-f", "concat", "-safe", "0", "-i", "file:" + list_path_};
    append_sound_input(args, settings_, "file:" + sound_path);
    for (const char* a : {"-map", "0:v", "-map", "1:a", "-c:v", "copy"}) args.push_back(a);
    if (lower_extension(settings.path) == ".mp4") {
        append(args, AAC_ARGS);
    } else {
        append(args, OPUS_ARGS);
    }
    return start(std::move(args), ffmpeg);
}

// Starts ffmpeg with `args` and the output name after them; its input
// pipes are made for open(), not for join().
std::string VideoEncoder::start(std::vector<std::string> args, const std::string& ffmpeg) {
    // The file protocol takes the rest as a plain name: no name can be read
    // as an option ("-x.mp4") or another protocol ("d:e/v.mp4").
    args.push_back("file:" + output_path_);
    const bool feeds = list_path_.empty();
    int video_pipe[2] = {-1, -1};
    int audio_pipe[2] = {-1, -1};
    int message_pipe[2] = {-1, -1};
    auto close_all = [&] {
        for (int fd : {video_pipe[0], video_pipe[1], audio_pipe[0], audio_pipe[1], message_pipe[0], message_pipe[1]}) {
            if (fd >= 0) ::close(fd);
        }
    };
    if ((feeds && !make_pipe(video_pipe)) || (feeds && settings_.stretch_path.empty() && !make_pipe(audio_pipe)) ||
        !make_pipe(message_pipe)) {
        const int e = errno;
        close_all();
        abort();
        return std::string("cannot create a pipe: ") + std::strerror(e);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (video_pipe[0] >= 0) {
        posix_spawn_file_actions_adddup2(&actions, video_pipe[0], 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    // Without a sound pipe descriptor 3 is closed, so that ffmpeg (and a
    // stand-in) never reads whatever the capture inherited there.
    if (audio_pipe[0] >= 0) {
        posix_spawn_file_actions_adddup2(&actions, audio_pipe[0], 3);
    } else {
        posix_spawn_file_actions_addclose(&actions, 3);
    }
    posix_spawn_file_actions_adddup2(&actions, message_pipe[1], 2);
    // Its own process group: a Ctrl-C at the terminal reaches the capture,
    // which stops ffmpeg itself and removes the file.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, sig);
    sigset_t no_mask;
    sigemptyset(&no_mask);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &no_mask);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Remembered before it exists, so that no signal can leave it behind.
    if (replace_) temp_slot_ = remove_on_exit(output_path_);
    const int rc = posix_spawn(&pid_, ffmpeg.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    for (int fd : {video_pipe[0], audio_pipe[0], message_pipe[1]}) {
        if (fd >= 0) ::close(fd);
    }
    video_fd_ = video_pipe[1];
    audio_fd_ = audio_pipe[1];
    message_fd_ = message_pipe[0];
    if (rc != 0) {
        pid_ = -1;
        abort();
        return "cannot start ffmpeg: " + std::string(std::strerror(rc));
    }
    running_ = true;
    child_slot_ = kill_on_exit(pid_);
    // A bigger pipe (where the system allows) means fewer wake-ups. Failure
    // only costs speed.
    if (video_fd_ >= 0) fcntl(video_fd_, F_SETPIPE_SZ, 1 << 20);
    for (int fd : {video_fd_, audio_fd_, message_fd_}) {
        if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    // ffmpeg exiting early must show as an error, not kill us.
    signal(SIGPIPE, SIG_IGN);
    return {};
}

void VideoEncoder::Queue::push(const uint8_t* data, size_t size) {
    if (size == 0) return;
    pieces.emplace_back(data, data + size);
    bytes += size;
}

std::string VideoEncoder::add_frame(const uint8_t* rgb) {
    if (video_fd_ < 0) return "video encoder is not open";
    video_.push(rgb, size_t(settings_.picture_width) * size_t(settings_.picture_height) * 3);
    return pump(false);
}

std::string VideoEncoder::add_audio(const int16_t* samples, size_t count) {
    if (audio_fd_ < 0) return settings_.stretch_path.empty() ? "video encoder is not open" : "this stretch has no sound";
    audio_.push(reinterpret_cast<const uint8_t*>(samples), count * sizeof(int16_t));
    return pump(false);
}

// Reads what ffmpeg has printed so far; returns whether there was anything.
bool VideoEncoder::read_messages() {
    bool any = false;
    while (message_fd_ >= 0) {
        char buffer[1024];
        const ssize_t n = read(message_fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) close_fd(message_fd_);
            break;
        }
        any = true;
        if (messages_.size() < MAX_MESSAGE_BYTES) messages_.append(buffer, size_t(n));
    }
    return any;
}

// Feeds both pipes, whichever ffmpeg is ready to read, so that its demuxer
// can never wait on one while we wait on the other. Returns once the backlog
// is small (or empty, when draining).
std::string VideoEncoder::pump(bool drain) {
    Clock::time_point progress = Clock::now();
    while (drain ? video_.bytes + audio_.bytes > 0 : video_.bytes + audio_.bytes > MAX_PENDING_BYTES) {
        pollfd fds[3];
        Queue* queues[3] = {nullptr, nullptr, nullptr};
        nfds_t n = 0;
        if (video_.bytes > 0) {
            queues[n] = &video_;
            fds[n++] = {video_fd_, POLLOUT, 0};
        }
        if (audio_.bytes > 0) {
            queues[n] = &audio_;
            fds[n++] = {audio_fd_, POLLOUT, 0};
        }
        if (message_fd_ >= 0) fds[n++] = {message_fd_, POLLIN, 0};
        if (poll(fds, n, POLL_SLICE_MS) < 0) {
            if (errno == EINTR) continue;
            return failed(std::string("poll failed: ") + std::strerror(errno));
        }
        for (nfds_t i = 0; i < n; ++i) {
            if (queues[i] == nullptr) {
                if (fds[i].revents != 0) read_messages();
                continue;
            }
            if (fds[i].revents & (POLLERR | POLLHUP)) return failed("ffmpeg stopped reading its input");
            if (!(fds[i].revents & POLLOUT)) continue;
            Queue& q = *queues[i];
            const std::vector<uint8_t>& piece = q.pieces.front();
            ssize_t w = write(fds[i].fd, piece.data() + q.sent, piece.size() - q.sent);
            if (w < 0) {
                if (errno == EAGAIN || errno == EINTR) continue;
                if (errno == EPIPE) return failed("ffmpeg stopped reading its input");
                return failed(std::string("writing to ffmpeg failed: ") + std::strerror(errno));
            }
            progress = Clock::now();
            q.sent += size_t(w);
            q.bytes -= size_t(w);
            if (q.sent == piece.size()) {
                q.pieces.pop_front();
                q.sent = 0;
            }
        }
        // At log level "error" any message is one; some leave ffmpeg hung.
        if (!messages_.empty()) return failed("ffmpeg reported an error");
        if (elapsed_ms(progress) > settings_.stall_timeout_ms) {
            return failed("ffmpeg took no data for " + std::to_string(settings_.stall_timeout_ms / 1000) + " s");
        }
    }
    return {};
}

int64_t VideoEncoder::output_size() const {
    struct stat st {};
    return ::stat(output_path_.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

// Waits for ffmpeg to finish after its input has ended, as long as it
// keeps writing its file or printing; returns "" or the error.
std::string VideoEncoder::wait_for_exit() {
    Clock::time_point progress = Clock::now();
    int64_t size = output_size();
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) break;
        if (r < 0 && errno != EINTR) {
            pid_ = -1;
            return failed(std::string("cannot wait for ffmpeg: ") + std::strerror(errno));
        }
        pollfd fd = {message_fd_, POLLIN, 0};
        if (message_fd_ >= 0 ? poll(&fd, 1, POLL_SLICE_MS) > 0 : (usleep(POLL_SLICE_MS * 1000), false)) {
            if (read_messages()) progress = Clock::now();
        }
        const int64_t now_size = output_size();
        if (now_size != size) {
            size = now_size;
            progress = Clock::now();
        }
        if (elapsed_ms(progress) > settings_.stall_timeout_ms) {
            return failed("ffmpeg did not finish: no progress for " +
                          std::to_string(settings_.stall_timeout_ms / 1000) + " s after its input ended");
        }
    }
    pid_ = -1;
    forget_on_exit(child_slot_);
    child_slot_ = -1;
    read_messages();
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) return failed("ffmpeg failed (" + exit_description(status) + ")");
    if (!messages_.empty()) return failed("ffmpeg reported an error");
    return {};
}

void VideoEncoder::close_pipes() {
    close_fd(video_fd_);
    close_fd(audio_fd_);
    video_.pieces.clear();
    audio_.pieces.clear();
    video_.bytes = audio_.bytes = 0;
    video_.sent = audio_.sent = 0;
}

// Stops and reaps ffmpeg (if it still runs), removes the file and returns
// the error line: `what`, then the first line ffmpeg printed.
std::string VideoEncoder::failed(const std::string& what) {
    close_pipes();
    std::string description;
    if (pid_ > 0) {
        int status = 0;
        // Given a moment to end by itself (it may be printing why).
        for (int i = 0; i < 5; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                description = exit_description(status);
                pid_ = -1;
                break;
            }
            usleep(20 * 1000);
        }
        if (pid_ > 0) reap(status);
    }
    // Whatever is left to read has been written by now.
    read_messages();
    abort();
    std::string error = settings_.path + ": " + what;
    if (!description.empty()) error += " (" + description + ")";
    const size_t end = messages_.find('\n');
    const std::string first = messages_.substr(0, end);
    error += first.empty() ? "; it printed nothing" : ": " + first;
    return error;
}

// Kills ffmpeg and waits for it: SIGKILL, as its output is thrown away.
void VideoEncoder::reap(int& status) {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    forget_on_exit(child_slot_);
    child_slot_ = -1;
}

std::string VideoEncoder::close() {
    if (!running_ || pid_ < 0) return "video encoder is not open";
    std::string error = pump(true);
    if (!error.empty()) return error;
    close_pipes();
    error = wait_for_exit();
    if (!error.empty()) return error;
    if (replace_) {
        const std::string wrong = video_container_error(output_path_, lower_extension(settings_.path));
        if (!wrong.empty()) return failed("ffmpeg wrote an incomplete file (" + wrong + ")");
    }
    running_ = false;
    close_fd(message_fd_);
    remove_list();
    // A stretch stays under its temporary name until the encoder goes.
    if (!settings_.stretch_path.empty()) return {};
    if (replace_) {
        if (std::rename(output_path_.c_str(), target_path_.c_str()) != 0) {
            return failed(std::string("cannot put the file in place: ") + std::strerror(errno));
        }
        forget_on_exit(temp_slot_);
        temp_slot_ = -1;
    }
    close_fd(message_fd_);
    output_path_.clear();
    return {};
}

void VideoEncoder::remove_list() {
    if (!list_path_.empty()) std::remove(list_path_.c_str());
    list_path_.clear();
    forget_on_exit(list_slot_);
    list_slot_ = -1;
}

void VideoEncoder::abort() {
    running_ = false;
    remove_list();
    close_pipes();
    if (pid_ > 0) {
        int status = 0;
        reap(status);
    }
    close_fd(message_fd_);
    if (replace_ && !output_path_.empty()) std::remove(output_path_.c_str());
    output_path_.clear();
    forget_on_exit(temp_slot_);
    temp_slot_ = -1;
}

}  // namespace mirax
