#include "apps/capture/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/exit_cleanup.h"

extern char** environ;

namespace mirax {

namespace {

// The child's messages kept for the error line; the first one names the cause.
constexpr size_t MAX_MESSAGE_BYTES = 4096;
// How often the stall watch reads the child's CPU time.
constexpr int CPU_SAMPLE_MS = 100;

bool make_pipe(int fds[2]) { return pipe2(fds, O_CLOEXEC) == 0; }

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

std::string exit_description(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "ended";
}

ChildProcess::~ChildProcess() {
    stop(0);
    close_fd(message_fd_);
}

std::string ChildProcess::start(const std::string& program, std::vector<std::string> args, bool input,
                                bool second_input) {
    stop(0);
    close_fd(message_fd_);
    messages_.clear();
    int input_pipe[2] = {-1, -1};
    int second_pipe[2] = {-1, -1};
    int message_pipe[2] = {-1, -1};
    auto close_all = [&] {
        for (int fd :
             {input_pipe[0], input_pipe[1], second_pipe[0], second_pipe[1], message_pipe[0], message_pipe[1]}) {
            if (fd >= 0) ::close(fd);
        }
    };
    if ((input && !make_pipe(input_pipe)) || (second_input && !make_pipe(second_pipe)) || !make_pipe(message_pipe)) {
        const int e = errno;
        close_all();
        return std::string("cannot create a pipe: ") + std::strerror(e);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input_pipe[0] >= 0) {
        posix_spawn_file_actions_adddup2(&actions, input_pipe[0], 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    // Without a second input descriptor 3 is closed, so that the child
    // never reads whatever the capture inherited there.
    if (second_pipe[0] >= 0) {
        posix_spawn_file_actions_adddup2(&actions, second_pipe[0], 3);
    } else {
        posix_spawn_file_actions_addclose(&actions, 3);
    }
    posix_spawn_file_actions_adddup2(&actions, message_pipe[1], 2);
    // Its own process group: a Ctrl-C at the terminal reaches the capture,
    // which stops the child itself and removes the file.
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
    // The child is entered for a signal's clean-up before the signal can
    // be handled, here or in another thread.
    int rc = EINTR;
    {
        ChildStartGuard start_guard;
        if (start_guard.allowed())
            rc = posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
        if (rc == 0) cleanup_slot_ = kill_on_exit(pid_);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    for (int fd : {input_pipe[0], second_pipe[0], message_pipe[1]}) {
        if (fd >= 0) ::close(fd);
    }
    input_fd_ = input_pipe[1];
    second_input_fd_ = second_pipe[1];
    message_fd_ = message_pipe[0];
    if (rc != 0) {
        pid_ = -1;
        close_inputs();
        close_fd(message_fd_);
        return "cannot start " + program + ": " + std::string(std::strerror(rc));
    }
    // A bigger pipe (where the system allows) means fewer wake-ups. Failure
    // only costs speed.
    if (input_fd_ >= 0) fcntl(input_fd_, F_SETPIPE_SZ, 1 << 20);
    for (int fd : {input_fd_, second_input_fd_, message_fd_}) {
        if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return {};
}

void ChildProcess::close_inputs() {
    close_fd(input_fd_);
    close_fd(second_input_fd_);
}

bool ChildProcess::read_messages() {
    bool any = false;
    while (message_fd_ >= 0) {
        char buffer[1024];
        const ssize_t n = ::read(message_fd_, buffer, sizeof buffer);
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

void ChildProcess::forget() {
    pid_ = -1;
    forget_on_exit(cleanup_slot_);
    cleanup_slot_ = -1;
}

bool ChildProcess::ended(int& status, std::string& error) {
    if (pid_ <= 0) return true;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        forget();
        return true;
    }
    if (r < 0 && errno != EINTR) {
        error = std::string("cannot wait for it: ") + std::strerror(errno);
        forget();
        return true;
    }
    return false;
}

std::string ChildProcess::stop(int grace_ms) {
    close_inputs();
    if (pid_ <= 0) return {};
    int status = 0;
    for (int waited_ms = 0; waited_ms < grace_ms; waited_ms += 20) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            forget();
            return exit_description(status);
        }
        ::usleep(20 * 1000);
    }
    // SIGKILL: whatever it would still write is thrown away.
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    forget();
    return {};
}

int64_t ChildProcess::cpu_ticks() const {
    if (pid_ <= 0) return -1;
    char name[64];
    std::snprintf(name, sizeof name, "/proc/%ld/stat", long(pid_));
    std::FILE* f = std::fopen(name, "re");
    if (!f) return -1;
    char line[1024];
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = '\0';
    // The name in parentheses may hold spaces: the fields after it start at
    // the last ')'. utime and stime are fields 14 and 15, the 12th and 13th
    // after it.
    const char* at = std::strrchr(line, ')');
    if (!at) return -1;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    if (std::sscanf(at + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return -1;
    return int64_t(utime + stime);
}

bool ChildProcess::holds_open(dev_t device, ino_t inode) const {
    if (pid_ <= 0) return false;
    const std::string dir_name = "/proc/" + std::to_string(long(pid_)) + "/fd";
    DIR* dir = ::opendir(dir_name.c_str());
    if (!dir) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        struct stat st {};
        if (::stat((dir_name + "/" + entry->d_name).c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

StallWatch::StallWatch(int timeout_ms) : timeout_ms_(timeout_ms), progress_(Clock::now()), sampled_(progress_) {}

void StallWatch::progress() { progress_ = Clock::now(); }

bool StallWatch::stalled(const ChildProcess& child) {
    const Clock::time_point now = Clock::now();
    if (now - sampled_ >= std::chrono::milliseconds(CPU_SAMPLE_MS)) {
        sampled_ = now;
        const int64_t ticks = child.cpu_ticks();
        if (ticks != cpu_ticks_) {
            // The first reading counts as well: it is no older than the watch.
            cpu_ticks_ = ticks;
            progress_ = now;
        }
    }
    return now - progress_ > std::chrono::milliseconds(timeout_ms_);
}

}  // namespace mirax
