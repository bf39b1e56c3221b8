// A child program fed through pipes: started in its own process group with
// its input on a pipe (and optionally a second input pipe on descriptor 3),
// its error output coming back on a third, entered for killing on a signal,
// and always reaped. A stall watch tells a child that is working (moving
// data, printing, or using CPU) from one that is stuck.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace mirax {

// "exit status N", "killed by signal N" or "ended".
std::string exit_description(int status);

class ChildProcess {
public:
    ChildProcess() = default;
    // Kills and reaps the child if it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program` with `args` (args[0] is its name). `input`: a pipe on
    // its standard input (else /dev/null); `second_input`: a pipe on
    // descriptor 3 (else 3 is closed). Returns "" or the error. A child that
    // ends early shows as a failed write to its pipe only where SIGPIPE is
    // ignored, as install_exit_cleanup (files/exit_cleanup.h) does for the
    // process; elsewhere the signal ends the process.
    [[nodiscard]] std::string start(const std::string& program, std::vector<std::string> args, bool input,
                                    bool second_input);
    // The write ends of the input pipes (non-blocking), or -1.
    int input_fd() const { return input_fd_; }
    int second_input_fd() const { return second_input_fd_; }
    int message_fd() const { return message_fd_; }
    // Closes both input pipes: the child sees the end of its input.
    void close_inputs();
    // Reads what the child has printed so far (the first few KiB are kept);
    // returns whether there was anything.
    bool read_messages();
    const std::string& messages() const { return messages_; }
    bool running() const { return pid_ > 0; }
    // Whether the child has ended; then it is reaped and `status` set. A
    // failure to wait is an error ("" or the error in `error`).
    [[nodiscard]] bool ended(int& status, std::string& error);
    // Gives the child `grace_ms` to end by itself, then kills it; always
    // reaps it. Returns the description of its end when it ended by
    // itself, else "".
    std::string stop(int grace_ms);
    // The CPU time the child has used (all its threads), in clock ticks;
    // -1 when it cannot be read.
    int64_t cpu_ticks() const;
    // Whether the child holds the file with this device and inode open.
    bool holds_open(dev_t device, ino_t inode) const;

private:
    void forget();

    pid_t pid_ = -1;
    int cleanup_slot_ = -1;
    int input_fd_ = -1;
    int second_input_fd_ = -1;
    int message_fd_ = -1;
    std::string messages_;
};

// A child that moves no data, prints nothing, grows no file and uses no
// CPU for the timeout is stuck. A long encode (VP9 may write nothing for
// tens of seconds while it works) keeps using CPU and is never taken for
// a hang.
class StallWatch {
public:
    explicit StallWatch(int timeout_ms);
    // Something moved: data, a message, the file.
    void progress();
    // Whether `child` counts as stuck now.
    bool stalled(const ChildProcess& child);

private:
    using Clock = std::chrono::steady_clock;
    int timeout_ms_ = 0;
    Clock::time_point progress_;
    Clock::time_point sampled_;
    int64_t cpu_ticks_ = -1;
};

}  // namespace mirax
