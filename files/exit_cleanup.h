// What a signal that ends the process must undo: temporary files to remove
// and child processes (the encoders that write them) to kill and reap.
//
// The table is process-wide by nature, since a signal ends the whole
// process whichever object made the file or started the child. It sits
// with the output files because it exists so that no temporary outlives
// the run: OutputFile and ScratchFile enter theirs here, and a child that
// writes such a file is entered beside it.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

namespace mirax {

// Remembers a file to remove, or a child process to kill and reap, when a
// signal ends the process. Returns a slot for forget_on_exit, or -1 when
// the table is full (the file then stays behind on a signal). With a
// `folder_fd` (a handle on the file's folder, kept open until the slot is
// forgotten) the file is removed through it, also after the folder was
// renamed.
[[nodiscard]] int remove_on_exit(const std::string& path, int folder_fd = -1);
[[nodiscard]] int kill_on_exit(pid_t child);
void forget_on_exit(int slot);

// Brackets the start of a child that kill_on_exit will name, so that a
// signal cannot end the process between the child's start and its entry:
// the calling thread holds those signals back meanwhile, and a clean-up
// running in another thread waits for the bracket to close before it
// kills. allowed() is false when a clean-up has already begun; then
// nothing may be started.
class ChildStartGuard {
public:
    ChildStartGuard();
    ~ChildStartGuard();
    ChildStartGuard(const ChildStartGuard&) = delete;
    ChildStartGuard& operator=(const ChildStartGuard&) = delete;
    bool allowed() const { return allowed_; }

private:
    sigset_t old_mask_{};
    bool allowed_ = false;
};

// Installs handlers for SIGINT, SIGTERM and SIGHUP that kill and reap the
// remembered children, remove the remembered files and then end the
// process by the same signal (so the shell sees the conventional status
// 128+N). It also ignores SIGXFSZ and SIGPIPE, for the whole process: a
// file size limit then makes a write fail with EFBIG, and a pipe whose
// reader has gone (a child ended early, a FIFO's reader) with EPIPE, which
// are reported, instead of killing the process with its temporaries left.
void install_exit_cleanup();

}  // namespace mirax
