#include "files/replace_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace mirax {

namespace {

// Symlinks followed before giving up, as the kernel does (ELOOP).
constexpr int MAX_SYMLINK_HOPS = 40;

std::string parent_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// What the signal handler must undo. It can only use async-signal-safe
// calls and no allocation, so the table is fixed and filled before the
// file or child it names exists. It is process-wide by nature: a signal
// ends the whole process, whichever object made the file.
enum SlotKind : int { SLOT_FREE = 0, SLOT_FILE = 1, SLOT_CHILD = 2, SLOT_FILLING = 3 };
constexpr int EXIT_SLOTS = 64;
struct ExitSlot {
    std::atomic<int> kind{SLOT_FREE};
    pid_t child = 0;
    char path[PATH_MAX] = {};
};
ExitSlot exit_slots[EXIT_SLOTS];

int claim_slot() {
    for (int i = 0; i < EXIT_SLOTS; ++i) {
        int expected = SLOT_FREE;
        if (exit_slots[i].kind.compare_exchange_strong(expected, SLOT_FILLING)) return i;
    }
    return -1;
}

extern "C" void clean_up_and_die(int signal_number) {
    for (ExitSlot& slot : exit_slots) {
        if (slot.kind.load() == SLOT_CHILD) ::kill(slot.child, SIGKILL);
    }
    for (ExitSlot& slot : exit_slots) {
        if (slot.kind.load() == SLOT_CHILD) {
            while (::waitpid(slot.child, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    for (ExitSlot& slot : exit_slots) {
        if (slot.kind.load() == SLOT_FILE) ::unlink(slot.path);
    }
    // SA_RESETHAND restored the default action; the signal stays blocked
    // until the handler returns and is then delivered again.
    ::raise(signal_number);
}

}  // namespace

std::string resolve_output_target(const std::string& path, OutputTarget& target) {
    std::string real = path;
    struct stat st {};
    bool exists = false;
    for (int hops = 0;; ++hops) {
        if (::lstat(real.c_str(), &st) != 0) {
            if (errno != ENOENT) return std::strerror(errno);
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            break;
        }
        if (hops == MAX_SYMLINK_HOPS) return std::strerror(ELOOP);
        char link[PATH_MAX];
        const ssize_t n = ::readlink(real.c_str(), link, sizeof link - 1);
        if (n < 0) return std::strerror(errno);
        const std::string to(link, size_t(n));
        real = (!to.empty() && to[0] == '/') ? to : parent_of(real) + "/" + to;
    }
    target.real_path = real;
    if (exists && S_ISDIR(st.st_mode)) return "is a directory";
    if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        target.replace = false;
        if (::access(real.c_str(), W_OK) != 0) return std::strerror(errno);
        return {};
    }
    if (exists && !S_ISREG(st.st_mode)) return "not a regular file, character device or FIFO";
    if (!real.empty() && real.back() == '/') return "names a directory that does not exist";
    target.replace = true;
    // The temporary and the rename need a directory that may be written.
    if (::access(parent_of(real).c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return {};
}

std::string check_output_target(const std::string& path) {
    OutputTarget target;
    const std::string reason = resolve_output_target(path, target);
    return reason.empty() ? reason : "cannot write " + path + ": " + reason;
}

std::string temporary_path_beside(const std::string& real_path) {
    return real_path + ".tmp" + std::to_string(long(::getpid()));
}

OutputFile::~OutputFile() { discard(); }

std::string OutputFile::failure(int error) const { return "cannot write " + path_ + ": " + std::strerror(error); }

std::string OutputFile::open(const std::string& path) {
    discard();
    path_ = path;
    target_ = OutputTarget{};
    const std::string reason = resolve_output_target(path, target_);
    if (!reason.empty()) return "cannot write " + path + ": " + reason;
    if (!target_.replace) {
        fd_ = ::open(target_.real_path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        return fd_ < 0 ? failure(errno) : std::string();
    }
    temporary_ = temporary_path_beside(target_.real_path);
    // Remembered before it exists, so that no signal can leave it behind.
    cleanup_slot_ = remove_on_exit(temporary_);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        const int error = errno;
        forget_on_exit(cleanup_slot_);
        cleanup_slot_ = -1;
        temporary_.clear();
        return failure(error);
    }
    return {};
}

bool OutputFile::seekable() const { return fd_ >= 0 && ::lseek(fd_, 0, SEEK_CUR) >= 0; }

std::string OutputFile::write(const void* bytes, size_t count) {
    if (fd_ < 0) return failure(EBADF);
    const uint8_t* at = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        const ssize_t n = ::write(fd_, at, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return failure(n == 0 ? EIO : errno);
        at += n;
        count -= size_t(n);
    }
    return {};
}

std::string OutputFile::commit() {
    if (fd_ < 0) return failure(EBADF);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        const std::string error = failure(errno);
        discard();
        return error;
    }
    if (!temporary_.empty()) {
        if (::rename(temporary_.c_str(), target_.real_path.c_str()) != 0) {
            const std::string error = failure(errno);
            discard();
            return error;
        }
        forget_on_exit(cleanup_slot_);
        cleanup_slot_ = -1;
        temporary_.clear();
    }
    return {};
}

void OutputFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    forget_on_exit(cleanup_slot_);
    cleanup_slot_ = -1;
}

std::string write_file_replacing(const std::string& path, std::string_view bytes) {
    OutputFile out;
    std::string error = out.open(path);
    if (error.empty()) error = out.write(bytes.data(), bytes.size());
    if (error.empty()) error = out.commit();
    return error;
}

std::string write_file_replacing(const std::string& path, const std::vector<uint8_t>& bytes) {
    return write_file_replacing(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

int remove_on_exit(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    const int slot = claim_slot();
    if (slot < 0) return -1;
    std::memcpy(exit_slots[slot].path, path.c_str(), path.size() + 1);
    exit_slots[slot].kind.store(SLOT_FILE);
    return slot;
}

int kill_on_exit(pid_t child) {
    const int slot = claim_slot();
    if (slot < 0) return -1;
    exit_slots[slot].child = child;
    exit_slots[slot].kind.store(SLOT_CHILD);
    return slot;
}

void forget_on_exit(int slot) {
    if (slot >= 0 && slot < EXIT_SLOTS) exit_slots[slot].kind.store(SLOT_FREE);
}

void install_exit_cleanup() {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        ::sigaction(signal_number, nullptr, &old);
        // A signal the caller chose to ignore (nohup, a background job's
        // SIGINT) stays ignored.
        if (old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = clean_up_and_die;
        sigfillset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signal_number, &action, nullptr);
    }
    ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace mirax
