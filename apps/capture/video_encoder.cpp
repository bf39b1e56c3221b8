#include "apps/capture/video_encoder.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "apps/capture/program_search.h"
#include "apps/capture/video_file_check.h"

namespace mirax {

namespace {

// Unsent data that may pile up before add_frame waits for ffmpeg to read:
// about twenty 320x200 frames, enough to keep ffmpeg busy, little enough
// that the capture's progress stays the encoder's.
constexpr size_t MAX_PENDING_BYTES = 4u << 20;
// How often a wait looks again at ffmpeg's messages, its exit and its file.
constexpr int POLL_SLICE_MS = 100;
// The time ffmpeg is given to end by itself after a failure (it may be
// printing why) before it is killed.
constexpr int FAILURE_GRACE_MS = 100;

}  // namespace

std::string check_video_settings(const VideoSettings& settings) {
    std::string error = video_format_error(settings.path, settings.format, settings.width, settings.height);
    if (!error.empty()) return error;
    if (settings.ffmpeg_path.empty() && find_ffmpeg().empty()) {
        return "ffmpeg not found: video export needs Debian's ffmpeg package (apt-get install ffmpeg)";
    }
    return {};
}

VideoEncoder::~VideoEncoder() { abort(); }

void VideoEncoder::Queue::push(const uint8_t* data, size_t size) {
    if (size == 0) return;
    pieces.emplace_back(data, data + size);
    bytes += size;
}

void VideoEncoder::Queue::clear() {
    pieces.clear();
    sent = bytes = 0;
}

// The common start of every job: the settings checked and, for the whole
// video or its join, the name of the file to write chosen. Returns "" or
// the error.
std::string VideoEncoder::prepare(const VideoSettings& settings, Job job) {
    abort();
    std::string error = check_video_settings(settings);
    if (!error.empty()) return error;
    settings_ = settings;
    job_ = job;
    bytes_seen_ = 0;
    error_number_ = 0;
    if (job == Job::stretch) return {};
    error = name_.open(settings.path);
    if (!error.empty()) return settings.path + ": " + error;
    output_path_ = name_.writing_path();
    return {};
}

std::string VideoEncoder::open(const VideoSettings& settings) {
    std::string error = prepare(settings, Job::whole);
    if (!error.empty()) return error;
    const EncodeOutput kind = name_.replaces() ? EncodeOutput::file : EncodeOutput::stream;
    return start(encode_command(settings_, kind, output_path_));
}

std::string VideoEncoder::open_stretch(const VideoSettings& settings, const std::string& path) {
    std::string error = prepare(settings, Job::stretch);
    if (!error.empty()) return error;
    // Made here (empty) before ffmpeg writes over it, so that it is the
    // program's own working file: removed on a signal and through its
    // folder's handle.
    error = stretch_.open(path);
    if (error.empty()) error = stretch_.close();
    if (!error.empty()) {
        error_number_ = stretch_.error_number();
        abort();
        return error;
    }
    output_path_ = path;
    return start(encode_command(settings_, EncodeOutput::stretch, output_path_));
}

std::string VideoEncoder::join(const VideoSettings& settings, const std::vector<VideoStretchFile>& parts,
                               const std::string& sound_path) {
    std::string error = prepare(settings, Job::join);
    if (!error.empty()) return error;
    const std::string list_path = temporary_path_beside(name_.target_path()) + "-list.txt";
    const std::string list = concat_list(parts, settings.rate_numerator, settings.rate_denominator);
    error = list_.open(list_path);
    if (error.empty()) error = list_.write(list.data(), list.size());
    if (error.empty()) error = list_.close();
    if (!error.empty()) {
        error_number_ = list_.error_number();
        abort();
        return error;
    }
    for (const VideoStretchFile& part : parts) {
        struct stat st {};
        if (::stat(part.path.c_str(), &st) == 0) joined_.push_back({part.path, st.st_dev, st.st_ino, false});
    }
    return start(join_command(settings_, list_path, sound_path, output_path_));
}

// Starts ffmpeg with `args`: the whole video and a stretch are fed on
// pipes, the sound only for the whole video; the join reads files.
std::string VideoEncoder::start(const std::vector<std::string>& args) {
    const std::string ffmpeg = settings_.ffmpeg_path.empty() ? find_ffmpeg() : settings_.ffmpeg_path;
    const bool feeds = job_ != Job::join;
    const std::string error = child_.start(ffmpeg, args, feeds, job_ == Job::whole);
    if (!error.empty()) abort();
    return error;
}

std::string VideoEncoder::add_frame(const uint8_t* rgb) {
    if (child_.input_fd() < 0) return "video encoder is not open";
    video_.push(rgb, size_t(settings_.picture_width) * size_t(settings_.picture_height) * 3);
    return pump(false);
}

std::string VideoEncoder::add_audio(const int16_t* samples, size_t count) {
    if (child_.second_input_fd() < 0)
        return job_ == Job::stretch ? "this stretch has no sound" : "video encoder is not open";
    audio_.push(reinterpret_cast<const uint8_t*>(samples), count * sizeof(int16_t));
    return pump(false);
}

// Feeds both pipes, whichever ffmpeg is ready to read, so that its demuxer
// can never wait on one while we wait on the other. Returns once the backlog
// is small (or empty, when draining).
std::string VideoEncoder::pump(bool drain) {
    StallWatch watch(settings_.stall_timeout_ms);
    while (drain ? video_.bytes + audio_.bytes > 0 : video_.bytes + audio_.bytes > MAX_PENDING_BYTES) {
        pollfd fds[3];
        Queue* queues[3] = {nullptr, nullptr, nullptr};
        nfds_t n = 0;
        if (video_.bytes > 0) {
            queues[n] = &video_;
            fds[n++] = {child_.input_fd(), POLLOUT, 0};
        }
        if (audio_.bytes > 0) {
            queues[n] = &audio_;
            fds[n++] = {child_.second_input_fd(), POLLOUT, 0};
        }
        if (child_.message_fd() >= 0) fds[n++] = {child_.message_fd(), POLLIN, 0};
        if (poll(fds, n, POLL_SLICE_MS) < 0) {
            if (errno == EINTR) continue;
            return failed(std::string("poll failed: ") + std::strerror(errno));
        }
        for (nfds_t i = 0; i < n; ++i) {
            if (queues[i] == nullptr) {
                if (fds[i].revents != 0) child_.read_messages();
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
            watch.progress();
            q.sent += size_t(w);
            q.bytes -= size_t(w);
            if (q.sent == piece.size()) {
                q.pieces.pop_front();
                q.sent = 0;
            }
        }
        // At log level "error" any message is one; some leave ffmpeg hung.
        if (!child_.messages().empty()) return failed("ffmpeg reported an error");
        if (watch.stalled(child_)) {
            return failed("ffmpeg took no data for " + std::to_string(settings_.stall_timeout_ms / 1000) + " s");
        }
    }
    return {};
}

int64_t VideoEncoder::output_size() const {
    struct stat st {};
    return ::stat(output_path_.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

uint64_t VideoEncoder::bytes_seen() const {
    return std::max<uint64_t>(bytes_seen_, uint64_t(std::max<int64_t>(output_size(), 0)));
}

void VideoEncoder::note_size() {
    if (output_path_.empty()) return;
    bytes_seen_ = bytes_seen();
}

void VideoEncoder::remove_joined_parts() {
    for (JoinedPart& part : joined_) {
        if (!part.removed && child_.holds_open(part.device, part.inode)) {
            // The stretches sit beside the video, in the folder held.
            name_.folder().remove(part.path);
            part.removed = true;
        }
    }
}

// Waits for ffmpeg to finish after its input has ended, as long as it
// keeps writing its file, printing or using CPU; returns "" or the error.
std::string VideoEncoder::wait_for_exit(const std::function<void()>& tick) {
    StallWatch watch(settings_.stall_timeout_ms);
    int64_t size = output_size();
    int status = 0;
    for (;;) {
        std::string error;
        if (child_.ended(status, error)) {
            if (!error.empty()) return failed("ffmpeg: " + error);
            break;
        }
        pollfd fd = {child_.message_fd(), POLLIN, 0};
        if (child_.message_fd() >= 0 ? poll(&fd, 1, POLL_SLICE_MS) > 0 : (usleep(POLL_SLICE_MS * 1000), false)) {
            if (child_.read_messages()) watch.progress();
        }
        const int64_t now_size = output_size();
        if (now_size != size) {
            size = now_size;
            note_size();
            watch.progress();
        }
        remove_joined_parts();
        if (tick) tick();
        if (watch.stalled(child_)) {
            return failed("ffmpeg did not finish: no progress for " +
                          std::to_string(settings_.stall_timeout_ms / 1000) + " s after its input ended");
        }
    }
    child_.read_messages();
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        return failed("ffmpeg failed (" + exit_description(status) + ")");
    if (!child_.messages().empty()) return failed("ffmpeg reported an error");
    return {};
}

// Stops and reaps ffmpeg (if it still runs), removes the file and returns
// the error line: `what`, then the first line ffmpeg printed.
std::string VideoEncoder::failed(const std::string& what) {
    const std::string description = child_.stop(FAILURE_GRACE_MS);
    // Whatever is left to read has been written by now.
    child_.read_messages();
    abort();
    std::string error = settings_.path + ": " + what;
    if (!description.empty()) error += " (" + description + ")";
    const std::string& messages = child_.messages();
    // ffmpeg tells why it could not write only in words: its messages are
    // the one place where a full disk is read from text, and from here on
    // it is an errno.
    if (messages.find(std::strerror(ENOSPC)) != std::string::npos) error_number_ = ENOSPC;
    const std::string first = messages.substr(0, messages.find('\n'));
    error += first.empty() ? "; it printed nothing" : ": " + first;
    return error;
}

std::string VideoEncoder::close(const std::function<void()>& tick) {
    if (!child_.running()) return "video encoder is not open";
    std::string error = pump(true);
    if (!error.empty()) return error;
    child_.close_inputs();
    error = wait_for_exit(tick);
    if (!error.empty()) return error;
    const bool stretch = job_ == Job::stretch;
    note_size();
    if (stretch || name_.replaces()) {
        const std::string wrong = video_container_error(output_path_, video_extension(settings_));
        if (!wrong.empty()) return failed("ffmpeg wrote an incomplete file (" + wrong + ")");
    }
    list_.remove();
    joined_.clear();
    // A stretch stays under its temporary name until the encoder goes.
    if (stretch) return {};
    const std::string reason = name_.commit();
    if (!reason.empty()) return failed("cannot put the file in place: " + reason);
    output_path_.clear();
    return {};
}

void VideoEncoder::abort() {
    list_.remove();
    video_.clear();
    audio_.clear();
    child_.stop(0);
    note_size();
    stretch_.remove();
    name_.discard();
    joined_.clear();
    output_path_.clear();
}

}  // namespace mirax
