#include "stamper/stamp_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "stamper/messages.h"
#include "stamper/stamp_procedure.h"

namespace mirax {

ssize_t StampWriter::write_at(int fd, const void* bytes, size_t count, off_t offset) {
    return ::pwrite(fd, bytes, count, offset);
}

int StampWriter::flush(int fd) { return ::fsync(fd); }

namespace {

// errno after a failed call, never 0, which the procedure would take for
// success.
[[nodiscard]] int failure_code() { return errno != 0 ? errno : EIO; }

// The procedure's view of an open descriptor; errors are errno values.
class PosixStampFile {
public:
    PosixStampFile(int fd, StampWriter& writer) : fd_(fd), writer_(writer) {}

    [[nodiscard]] int read_at(uint32_t offset, uint8_t* bytes, uint32_t count, uint32_t& done) {
        done = 0;
        while (done < count) {
            const ssize_t n = ::pread(fd_, bytes + done, count - done, off_t(offset) + off_t(done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return failure_code();
            if (n == 0) break;
            done += static_cast<uint32_t>(n);
        }
        return 0;
    }

    [[nodiscard]] int write_at(uint32_t offset, const uint8_t* bytes, uint32_t count, uint32_t& done) {
        done = 0;
        while (done < count) {
            const ssize_t n = writer_.write_at(fd_, bytes + done, count - done, off_t(offset) + off_t(done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return failure_code();
            if (n == 0) return EIO;
            done += static_cast<uint32_t>(n);
        }
        return 0;
    }

    [[nodiscard]] int flush() { return writer_.flush(fd_) == 0 ? 0 : failure_code(); }

private:
    int fd_;
    StampWriter& writer_;
};

void errno_text(int error, MessageText& out) { out.append(std::strerror(error)); }

StampOutcome stopped_at(StampStep step, int error = 0) {
    StampOutcome outcome;
    outcome.step = step;
    outcome.error = error;
    return outcome;
}

StampOutcome stamp_open_descriptor(int fd, StampWriter& writer) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return stopped_at(StampStep::Examine, failure_code());
    if (S_ISDIR(st.st_mode)) return stopped_at(StampStep::IsADirectory);
    if (!S_ISREG(st.st_mode)) return stopped_at(StampStep::NotARegularFile);
    PosixStampFile file(fd, writer);
    return stamp_open_file(file, static_cast<uint64_t>(st.st_size));
}

StampOutcome stamp_path(const char* path, StampWriter& writer) {
    // A device or FIFO under the name is refused before it is opened, as
    // opening one can block or have effects of its own; the check after
    // the open covers a file swapped in between, and O_NONBLOCK keeps that
    // open from hanging (regular files ignore the flag).
    struct stat st {};
    if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        return stopped_at(S_ISDIR(st.st_mode) ? StampStep::IsADirectory : StampStep::NotARegularFile);
    }
    const int fd = ::open(path, O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int error = failure_code();
        if (error == ENOENT) return stopped_at(StampStep::NoSuchFile);
        if (error == EISDIR) return stopped_at(StampStep::IsADirectory);
        return stopped_at(StampStep::Open, error);
    }
    StampOutcome outcome = stamp_open_descriptor(fd, writer);
    if (::close(fd) != 0 && outcome.stamped()) outcome = stopped_at(StampStep::Close, failure_code());
    return outcome;
}

}  // namespace

StampResult stamp_file(const char* path, StampWriter& writer) {
    const StampOutcome outcome = stamp_path(path, writer);
    StampResult result;
    result.stamped = outcome.stamped();
    MessageText reason;
    describe_outcome(outcome, errno_text, reason);
    result.reason = reason.c_str();
    return result;
}

}  // namespace mirax
