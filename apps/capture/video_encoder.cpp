#include "apps/capture/video_encoder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/path_extension.h"

extern char** environ;

namespace mirax {

namespace {

// Unsent data that may pile up before add_frame waits for ffmpeg to read.
constexpr size_t MAX_PENDING_BYTES = 32u << 20;

}  // namespace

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
    if (find_ffmpeg().empty()) {
        return "ffmpeg not found: video export needs Debian's ffmpeg package (apt-get install ffmpeg)";
    }
    return {};
}

VideoEncoder::~VideoEncoder() { abort(); }

std::string VideoEncoder::open(const VideoSettings& settings) {
    std::string error = check_video_settings(settings);
    if (!error.empty()) return error;
    settings_ = settings;
    std::string ext = lower_extension(settings.path);
    temp_path_ = settings.path + ".part";

    int video_pipe[2];
    int audio_pipe[2];
    if (pipe(video_pipe) != 0) return std::string("cannot create a pipe: ") + std::strerror(errno);
    if (pipe(audio_pipe) != 0) {
        ::close(video_pipe[0]);
        ::close(video_pipe[1]);
        return std::string("cannot create a pipe: ") + std::strerror(errno);
    }

    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", settings.width, settings.height);
    char rate[32];
    std::snprintf(rate, sizeof rate, "%u/%u", settings.rate_numerator, settings.rate_denominator);
    std::string audio_rate = std::to_string(settings.audio_rate_hz);
    // Both inputs are fully described, so ffmpeg need not probe them: with
    // its default probe size it would wait for seconds of sound before
    // reading on, while the sound only comes with the frames.
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                     "-probesize", "32", "-analyzeduration", "0", "-thread_queue_size", "64",
                                     "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size, "-framerate", rate,
                                     "-i", "pipe:0", "-probesize", "32", "-analyzeduration", "0",
                                     "-thread_queue_size", "1024", "-f", "s16le", "-ar", audio_rate, "-ac", "1",
                                     "-i", "pipe:3", "-map", "0:v", "-map", "1:a"};
    if (ext == ".mp4") {
        for (const char* a : {"-c:v", "libx264", "-preset", "veryfast", "-crf", "16", "-pix_fmt", "yuv420p",
                              "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", "-f", "mp4"}) {
            args.push_back(a);
        }
    } else {
        for (const char* a : {"-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0", "-row-mt", "1", "-pix_fmt",
                              "yuv420p", "-c:a", "libopus", "-b:a", "160k", "-f", "webm"}) {
            args.push_back(a);
        }
    }
    args.push_back(temp_path_);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, video_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, audio_pipe[0], 3);
    for (int fd : {video_pipe[0], video_pipe[1], audio_pipe[0], audio_pipe[1]}) {
        if (fd != 0 && fd != 3) posix_spawn_file_actions_addclose(&actions, fd);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string ffmpeg = find_ffmpeg();
    int rc = posix_spawn(&pid_, ffmpeg.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(video_pipe[0]);
    ::close(audio_pipe[0]);
    video_fd_ = video_pipe[1];
    audio_fd_ = audio_pipe[1];
    if (rc != 0) {
        pid_ = -1;
        abort();
        return "cannot start ffmpeg: " + std::string(std::strerror(rc));
    }
    // A frame is megabytes; a bigger pipe (where the system allows) means
    // fewer wake-ups. Failure only costs speed.
    fcntl(video_fd_, F_SETPIPE_SZ, 1 << 20);
    fcntl(video_fd_, F_SETFL, fcntl(video_fd_, F_GETFL) | O_NONBLOCK);
    fcntl(audio_fd_, F_SETFL, fcntl(audio_fd_, F_GETFL) | O_NONBLOCK);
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
    video_.push(rgb, size_t(settings_.width) * size_t(settings_.height) * 3);
    return pump(false);
}

std::string VideoEncoder::add_audio(const int16_t* samples, size_t count) {
    if (audio_fd_ < 0) return "video encoder is not open";
    audio_.push(reinterpret_cast<const uint8_t*>(samples), count * sizeof(int16_t));
    return pump(false);
}

// Feeds both pipes, whichever ffmpeg is ready to read, so that its demuxer
// can never wait on one while we wait on the other. Returns once the backlog
// is small (or empty, when draining).
std::string VideoEncoder::pump(bool drain) {
    while (drain ? video_.bytes + audio_.bytes > 0 : video_.bytes + audio_.bytes > MAX_PENDING_BYTES) {
        pollfd fds[2];
        Queue* queues[2];
        nfds_t n = 0;
        if (video_.bytes > 0) {
            queues[n] = &video_;
            fds[n++] = {video_fd_, POLLOUT, 0};
        }
        if (audio_.bytes > 0) {
            queues[n] = &audio_;
            fds[n++] = {audio_fd_, POLLOUT, 0};
        }
        if (poll(fds, n, -1) < 0) {
            if (errno == EINTR) continue;
            return std::string("poll failed: ") + std::strerror(errno);
        }
        for (nfds_t i = 0; i < n; ++i) {
            if (fds[i].revents & (POLLERR | POLLHUP)) return "ffmpeg stopped reading (see its message above)";
            if (!(fds[i].revents & POLLOUT)) continue;
            Queue& q = *queues[i];
            const std::vector<uint8_t>& piece = q.pieces.front();
            ssize_t w = write(fds[i].fd, piece.data() + q.sent, piece.size() - q.sent);
            if (w < 0) {
                if (errno == EAGAIN || errno == EINTR) continue;
                return std::string("writing to ffmpeg failed: ") + std::strerror(errno);
            }
            q.sent += size_t(w);
            q.bytes -= size_t(w);
            if (q.sent == piece.size()) {
                q.pieces.pop_front();
                q.sent = 0;
            }
        }
    }
    return {};
}

std::string VideoEncoder::close() {
    if (pid_ < 0) return "video encoder is not open";
    std::string error = pump(true);
    ::close(video_fd_);
    ::close(audio_fd_);
    video_fd_ = audio_fd_ = -1;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (error.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) error = "ffmpeg failed";
    if (error.empty() && std::rename(temp_path_.c_str(), settings_.path.c_str()) != 0) {
        error = settings_.path + ": " + std::strerror(errno);
    }
    if (!error.empty()) std::remove(temp_path_.c_str());
    temp_path_.clear();
    return error;
}

void VideoEncoder::abort() {
    if (video_fd_ >= 0) ::close(video_fd_);
    if (audio_fd_ >= 0) ::close(audio_fd_);
    video_fd_ = audio_fd_ = -1;
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    if (!temp_path_.empty()) std::remove(temp_path_.c_str());
}

}  // namespace mirax
