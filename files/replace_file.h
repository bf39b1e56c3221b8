// Output files that appear whole or not at all, and that never replace what
// is not a file.
//
// A regular file, or a name where nothing is yet, is written under a
// temporary name in the same directory and renamed over the target when
// complete, so a failed or interrupted run leaves the old file or none. A
// character device or a FIFO (/dev/null, a named pipe to a player) is
// written straight into: renaming over it would delete the device node. A
// symlink is followed: the file it points to is replaced, the link stays.
// Anything else (a directory, a block device, a socket) is refused.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace mirax {

struct OutputTarget {
    // What `path` names once symlinks are followed.
    std::string real_path;
    // true: write a temporary beside real_path and rename it; false: write
    // into real_path itself (a character device or FIFO).
    bool replace = true;
};

// The temporary name beside `real_path` under which a replacing write is
// made: NAME.tmpPID, so that two processes writing one name never share it.
std::string temporary_path_beside(const std::string& real_path);

// Follows symlinks and checks that `path` can take an output: a regular
// file or nothing in a directory that may be written, or a character
// device or FIFO that may be written. Creates nothing. Returns "" or the
// reason ("is a directory", "Permission denied", ...).
std::string resolve_output_target(const std::string& path, OutputTarget& target);

// The same check as an error message for the user: "" or
// "cannot write PATH: reason".
std::string check_output_target(const std::string& path);

// One output being written. The temporary file (if any) is removed when
// the object goes without commit(), and by a SIGINT/SIGTERM/SIGHUP ending
// the process once install_exit_cleanup() has run.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens the way to `path`; returns "" or "cannot write PATH: reason".
    std::string open(const std::string& path);
    int fd() const { return fd_; }
    // Whether the descriptor can seek (a temporary or a device such as
    // /dev/null can, a FIFO cannot).
    bool seekable() const;
    // Writes all of `bytes`; returns "" or "cannot write PATH: reason".
    std::string write(const void* bytes, size_t count);
    // The error message for a failure with errno `error`.
    std::string failure(int error) const;
    // Closes the file and puts it in place; returns "" or the error (and
    // then nothing is left under the temporary name).
    std::string commit();
    // Closes and removes the temporary without touching the target.
    void discard();

private:
    std::string path_;
    OutputTarget target_;
    std::string temporary_;
    int fd_ = -1;
    int cleanup_slot_ = -1;
};

// Writes `bytes` to `path` as an OutputFile; returns the error.
std::string write_file_replacing(const std::string& path, const std::vector<uint8_t>& bytes);
std::string write_file_replacing(const std::string& path, std::string_view bytes);

// Remembers a file to remove, or a child process to kill and reap, when a
// signal ends the process. Returns a slot for forget_on_exit, or -1 when
// the table is full (the file then stays behind on a signal).
int remove_on_exit(const std::string& path);
int kill_on_exit(pid_t child);
void forget_on_exit(int slot);

// Installs handlers for SIGINT, SIGTERM and SIGHUP that kill and reap the
// remembered children, remove the remembered files and then end the
// process by the same signal (so the shell sees the conventional status
// 128+N), and ignores SIGXFSZ so that a file size limit makes a write
// fail with EFBIG, which is reported, instead of killing the process.
void install_exit_cleanup();

}  // namespace mirax
