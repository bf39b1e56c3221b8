// Output files that appear whole or not at all, and that never replace what
// is not a file.
//
// A regular file, or a name where nothing is yet, is written under a
// temporary name in the same directory and renamed over the target when
// complete, so a failed or interrupted run leaves the old file or none
// (the temporary is renamed and removed through the folder's handle, so
// that also holds when the folder is renamed meanwhile). A
// character device or a FIFO (/dev/null, a terminal, a named pipe to a
// player, the pipe behind /dev/stdout) is written straight into: renaming
// over it would delete the device node. A symlink is followed: the file it
// points to is replaced, the link stays.
// Anything else (a directory, a block device, a socket) is refused.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "files/folder_handle.h"

namespace mirax {

struct OutputTarget {
    // What `path` names once symlinks are followed; for a character device
    // or FIFO, `path` itself (opening it follows the links).
    std::string real_path;
    // true: write a temporary beside real_path and rename it; false: write
    // into real_path itself (a character device or FIFO).
    bool replace = true;
};

// The temporary name beside `real_path` under which a replacing write is
// made: NAME.tmpPID, so that two processes writing one name never share it.
std::string temporary_path_beside(const std::string& real_path);

// The folder that holds `path`: "." for a bare name, "/" for a name in the
// root.
std::string parent_of(const std::string& path);

// Follows symlinks and checks that `path` can take an output: a regular
// file or nothing in a directory that may be written, or a character
// device or FIFO that may be written. Creates nothing. Returns "" or the
// reason ("is a directory", "Permission denied", ...).
[[nodiscard]] std::string resolve_output_target(const std::string& path, OutputTarget& target);

// The same check as an error message for the user: "" or
// "cannot write PATH: reason".
[[nodiscard]] std::string check_output_target(const std::string& path);

// The name an output is written under, for a writer that makes the file
// itself (another program, or OutputFile below): a temporary beside the
// target, entered for removal on a signal before it exists, or the target
// itself when that is a character device or FIFO. The temporary is
// removed when the object goes without commit().
class OutputName {
public:
    OutputName() = default;
    ~OutputName();
    OutputName(const OutputName&) = delete;
    OutputName& operator=(const OutputName&) = delete;

    // Resolves `path`; returns "" or the reason, as resolve_output_target.
    [[nodiscard]] std::string open(const std::string& path);
    // The name to write (empty before open()).
    const std::string& writing_path() const { return writing_; }
    // The file the output ends up in, symlinks followed.
    const std::string& target_path() const { return target_.real_path; }
    // False: written straight into the target (a device or FIFO).
    bool replaces() const { return target_.replace; }
    // The folder of the target and the temporary, held since open(), for
    // working files made beside them (not open for a device or FIFO).
    const FolderHandle& folder() const { return folder_; }
    // Renames the temporary over the target; returns "" or strerror. On
    // failure the temporary is removed.
    [[nodiscard]] std::string commit();
    // Removes the temporary; the target is untouched.
    void discard();

private:
    OutputTarget target_;
    FolderHandle folder_;
    std::string writing_;
    int cleanup_slot_ = -1;
};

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
    [[nodiscard]] std::string open(const std::string& path);
    int fd() const { return fd_; }
    // Whether the descriptor can seek (a temporary or a device such as
    // /dev/null can, a FIFO cannot).
    bool seekable() const;
    // Writes all of `bytes`; returns "" or "cannot write PATH: reason".
    [[nodiscard]] std::string write(const void* bytes, size_t count);
    // The error message for a failure with errno `error`.
    [[nodiscard]] std::string failure(int error) const;
    // Closes the file and puts it in place; returns "" or the error (and
    // then nothing is left under the temporary name).
    [[nodiscard]] std::string commit();
    // Closes and removes the temporary without touching the target.
    void discard();

private:
    std::string path_;
    OutputName name_;
    int fd_ = -1;
};

// A working file of the program's own under a name it chose (beside an
// output, such as NAME.tmpPID-sound.raw): made new, written through the
// same loop as OutputFile, entered for removal on a signal, and removed
// when the object goes. Nothing is ever renamed into place from it.
class ScratchFile {
public:
    ScratchFile() = default;
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Creates `path` (a symlink there is refused); returns "" or
    // "cannot write PATH: reason".
    [[nodiscard]] std::string open(const std::string& path);
    [[nodiscard]] std::string write(const void* bytes, size_t count);
    // Closes the descriptor, keeping the file until the object goes;
    // returns "" or the error.
    [[nodiscard]] std::string close();
    // The errno of the last failure of open(), write() or close(); 0 if
    // none failed.
    int error_number() const { return error_number_; }
    // Removes the file now (it may already be gone).
    void remove();
    const std::string& path() const { return path_; }

private:
    std::string path_;
    FolderHandle folder_;
    int fd_ = -1;
    int cleanup_slot_ = -1;
    int error_number_ = 0;
};

// Writes `bytes` to `path` as an OutputFile; returns the error.
[[nodiscard]] std::string write_file_replacing(const std::string& path, const std::vector<uint8_t>& bytes);
[[nodiscard]] std::string write_file_replacing(const std::string& path, std::string_view bytes);

}  // namespace mirax
