/*
 * Checks where an output path really leads, then writes it under a working name and renames that
 * over the target at the end. OutputFile owns the descriptor and leaves naming, renaming and
 * removal to OutputName; ScratchFile does both jobs for files that are never renamed. Each open()
 * first drops what the object still held, takes a handle on the folder and enters the name for
 * removal on a signal before creating the file. Errors travel as strings, where an empty one means
 * success, and destructors undo whatever was not committed.
 */
#include "files/replace_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/exit_cleanup.h"

namespace mirax {

namespace {

// Symlinks followed before giving up, as the kernel does (ELOOP).
constexpr int MAX_SYMLINK_HOPS = 40;

// Writes all of `count` bytes to `fd`; returns 0 or the errno.
[[nodiscard]] int write_all(int fd, const void* bytes, size_t count) {
    const uint8_t* at = static_cast<const uint8_t*>(bytes);
    // A write may accept only part: if 4096 of 10000 bytes go out, the next round offers the
    // remaining 5904. A count of 0 makes no call and succeeds.
    while (count > 0) {
        const ssize_t n = ::write(fd, at, count);
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes accepted sets no errno and would loop for ever, so it is reported as EIO.
        if (n <= 0) return n == 0 ? EIO : errno;
        at += n;
        count -= size_t(n);
    }
    return 0;
}

}  // namespace

std::string parent_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string resolve_output_target(const std::string& path, OutputTarget& target) {
    // A character device or FIFO at the end of the links is written into
    // through the name as given: the kernel follows the links, also those of
    // /proc that lead to a pipe ("pipe:[N]", the text of /dev/stdout's link
    // in a pipeline), which is no path that could be followed by its text.
    struct stat followed {};
    if (::stat(path.c_str(), &followed) == 0 && (S_ISCHR(followed.st_mode) || S_ISFIFO(followed.st_mode))) {
        target.real_path = path;
        target.replace = false;
        if (::access(path.c_str(), W_OK) != 0) return std::strerror(errno);
        return {};
    }
    std::string real = path;
    struct stat st {};
    bool exists = false;
    // Hops count from 0, so 40 links are followed and a 41st gives ELOOP, which also ends a cycle
    // of links.
    for (int hops = 0;; ++hops) {
        if (::lstat(real.c_str(), &st) != 0) {
            // A missing name is acceptable, also at the end of a dangling link: the file is then
            // created where the link points.
            if (errno != ENOENT) return std::strerror(errno);
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            break;
        }
        if (hops == MAX_SYMLINK_HOPS) return std::strerror(ELOOP);
        char link[PATH_MAX];
        // readlink adds no terminating NUL, so the text is taken by its returned length.
        const ssize_t n = ::readlink(real.c_str(), link, sizeof link - 1);
        if (n < 0) return std::strerror(errno);
        const std::string to(link, size_t(n));
        // A relative link counts from the folder of the link itself: "d/x" pointing to "y" becomes
        // "d/y".
        real = (!to.empty() && to[0] == '/') ? to : parent_of(real) + "/" + to;
    }
    target.real_path = real;
    if (exists && S_ISDIR(st.st_mode)) return "is a directory";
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

OutputName::~OutputName() { discard(); }

std::string OutputName::open(const std::string& path) {
    discard();
    target_ = OutputTarget{};
    const std::string reason = resolve_output_target(path, target_);
    if (!reason.empty()) return reason;
    if (!target_.replace) {
        // Here the name to write is the target itself, so no slot is taken and no folder handle
        // opened; discard() must not remove it.
        writing_ = target_.real_path;
        return {};
    }
    const int error = folder_.open_folder_of(target_.real_path);
    if (error != 0) return std::strerror(error);
    writing_ = temporary_path_beside(target_.real_path);
    // Remembered before it exists, so that no signal can leave it behind.
    cleanup_slot_ = remove_on_exit(writing_, folder_.fd());
    return {};
}

std::string OutputName::commit() {
    if (target_.replace && !writing_.empty()) {
        // Both names are in the folder held by the handle, so the rename stays within one
        // directory and swaps the target in a single step.
        const int error = folder_.rename(writing_, target_.real_path);
        if (error != 0) {
            discard();
            return std::strerror(error);
        }
        // Forgotten only after the rename, so a signal before it still removes the temporary.
        forget_on_exit(cleanup_slot_);
        cleanup_slot_ = -1;
    }
    writing_.clear();
    return {};
}

void OutputName::discard() {
    // Without the check on replace, this would delete the device or FIFO itself. After commit()
    // the name is empty, so the destructor removes nothing.
    if (target_.replace && !writing_.empty()) folder_.remove(writing_);
    writing_.clear();
    forget_on_exit(cleanup_slot_);
    cleanup_slot_ = -1;
}

OutputFile::~OutputFile() { discard(); }

std::string OutputFile::failure(int error) const { return "cannot write " + path_ + ": " + std::strerror(error); }

std::string OutputFile::open(const std::string& path) {
    discard();
    path_ = path;
    const std::string reason = name_.open(path);
    if (!reason.empty()) return "cannot write " + path + ": " + reason;
    // O_NOFOLLOW refuses a symlink at the temporary name rather than truncating what it points to.
    // The direct case has no O_CREAT, so a device that has vanished since the check is not
    // replaced by a regular file.
    const int flags = name_.replaces() ? O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC
                                       : O_WRONLY | O_NOCTTY | O_CLOEXEC;
    fd_ = ::open(name_.writing_path().c_str(), flags, 0666);
    if (fd_ < 0) {
        const int error = errno;
        name_.discard();
        return failure(error);
    }
    return {};
}

bool OutputFile::seekable() const { return fd_ >= 0 && ::lseek(fd_, 0, SEEK_CUR) >= 0; }

std::string OutputFile::write(const void* bytes, size_t count) {
    if (fd_ < 0) return failure(EBADF);
    const int error = write_all(fd_, bytes, count);
    return error == 0 ? std::string() : failure(error);
}

std::string OutputFile::commit() {
    if (fd_ < 0) return failure(EBADF);
    // Closed before the rename because close can still report a failed write, and the old target
    // must then stay.
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        // The message is built before discard(), whose own calls may change errno.
        const std::string error = failure(errno);
        discard();
        return error;
    }
    const std::string reason = name_.commit();
    return reason.empty() ? reason : "cannot write " + path_ + ": " + reason;
}

void OutputFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    name_.discard();
}

ScratchFile::~ScratchFile() { remove(); }

std::string ScratchFile::open(const std::string& path) {
    remove();
    error_number_ = folder_.open_folder_of(path);
    if (error_number_ != 0) return "cannot write " + path + ": " + std::strerror(error_number_);
    path_ = path;
    cleanup_slot_ = remove_on_exit(path_, folder_.fd());
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        error_number_ = errno;
        const std::string error = "cannot write " + path + ": " + std::strerror(error_number_);
        forget_on_exit(cleanup_slot_);
        cleanup_slot_ = -1;
        // With the path empty, a later remove() unlinks nothing at a name this object could not
        // open.
        path_.clear();
        folder_.close();  // after the slot that names it is gone
        return error;
    }
    return {};
}

std::string ScratchFile::write(const void* bytes, size_t count) {
    const int error = fd_ < 0 ? EBADF : write_all(fd_, bytes, count);
    if (error == 0) return {};
    error_number_ = error;
    return "cannot write " + path_ + ": " + std::strerror(error);
}

std::string ScratchFile::close() {
    // Closing twice, or before open(), counts as success.
    if (fd_ < 0) return {};
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed == 0) return {};
    error_number_ = errno;
    return "cannot write " + path_ + ": " + std::strerror(error_number_);
}

void ScratchFile::remove() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!path_.empty()) folder_.remove(path_);
    path_.clear();
    forget_on_exit(cleanup_slot_);
    cleanup_slot_ = -1;
    folder_.close();  // after the slot that names it is gone
}

std::string write_file_replacing(const std::string& path, std::string_view bytes) {
    // On an error the early return path leaves the temporary to the destructor of `out`.
    OutputFile out;
    std::string error = out.open(path);
    if (error.empty()) error = out.write(bytes.data(), bytes.size());
    if (error.empty()) error = out.commit();
    return error;
}

std::string write_file_replacing(const std::string& path, const std::vector<uint8_t>& bytes) {
    return write_file_replacing(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace mirax
