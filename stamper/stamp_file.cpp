#include "stamper/stamp_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "stamper/mz_header.h"
#include "stamper/stamp_image.h"

namespace mirax {

ssize_t StampWriter::write_at(int fd, const void* bytes, size_t count, off_t offset) {
    return ::pwrite(fd, bytes, count, offset);
}

int StampWriter::flush(int fd) { return ::fsync(fd); }

namespace {

constexpr const char* IS_A_DIRECTORY = "is a directory, not an MZ executable";
constexpr const char* NOT_A_REGULAR_FILE = "not a regular file";

std::string failure(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

// Reads up to `count` bytes at `offset`, fewer only where the file ends.
// Returns the number read, or -1 with errno set.
ssize_t read_at(int fd, uint8_t* bytes, size_t count, off_t offset) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, bytes + done, count - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Writes all `count` bytes at `offset`; returns how many were written
// before a write failed (errno set) or `count`.
size_t write_all(StampWriter& writer, int fd, const uint8_t* bytes, size_t count, off_t offset) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = writer.write_at(fd, bytes + done, count - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

// Puts back the first `count` original bytes of the block after a failed
// write or flush. Returns "" when they are back on disk.
std::string restore(StampWriter& writer, int fd, const uint8_t* original, size_t count) {
    if (write_all(writer, fd, original, count, STAMP_BLOCK_FIRST) != count) {
        return failure("writing the original bytes back failed too", errno);
    }
    if (writer.flush(fd) != 0) return failure("flushing the original bytes back failed too", errno);
    return "";
}

std::string stamp_open_file(int fd, StampWriter& writer) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return failure("cannot examine", errno);
    if (S_ISDIR(st.st_mode)) return IS_A_DIRECTORY;
    if (!S_ISREG(st.st_mode)) return NOT_A_REGULAR_FILE;

    std::array<uint8_t, STAMP_END> head{};
    const ssize_t head_bytes = read_at(fd, head.data(), head.size(), 0);
    if (head_bytes < 0) return failure("cannot read", errno);

    MzProbe probe;
    probe.head = std::span<const uint8_t>(head.data(), static_cast<size_t>(head_bytes));
    probe.file_size = static_cast<uint64_t>(st.st_size);
    std::array<uint8_t, NEW_HEADER_PROBE_BYTES> at_pointer{};
    const uint64_t pointer = new_header_pointer(probe.head);
    if (pointer < probe.file_size) {
        const ssize_t n = read_at(fd, at_pointer.data(), at_pointer.size(), static_cast<off_t>(pointer));
        if (n < 0) return failure("cannot read", errno);
        probe.at_pointer = std::span<const uint8_t>(at_pointer.data(), static_cast<size_t>(n));
    }
    const MzVerdict verdict = check_mz_header(probe);
    if (verdict != MzVerdict::Fits) return verdict_reason(verdict);

    // Bytes 10..80 lie in the file's first disk sector: one write of the
    // whole block and a flush either land together or not at all.
    const StampBlock block = compose_stamp_block(std::span<const uint8_t, STAMP_END>(head));
    const uint8_t* original = head.data() + STAMP_BLOCK_FIRST;
    const size_t written = write_all(writer, fd, block.data(), block.size(), STAMP_BLOCK_FIRST);
    if (written != block.size()) {
        std::string reason = failure("cannot write", errno);
        if (written == 0) return reason;
        const std::string restored = restore(writer, fd, original, written);
        return reason + (restored.empty() ? "; the original bytes were written back" : "; " + restored);
    }
    if (writer.flush(fd) != 0) {
        std::string reason = failure("cannot flush the stamp to disk", errno);
        const std::string restored = restore(writer, fd, original, block.size());
        return reason + (restored.empty() ? "; the original bytes were written back" : "; " + restored);
    }
    return "";
}

}  // namespace

StampResult stamp_file(const char* path, StampWriter& writer) {
    StampResult result;
    // A device or FIFO under the name is refused before it is opened, as
    // opening one can block or have effects of its own; the check after
    // the open covers a file swapped in between, and O_NONBLOCK keeps that
    // open from hanging (regular files ignore the flag).
    struct stat st {};
    if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        result.reason = S_ISDIR(st.st_mode) ? IS_A_DIRECTORY : NOT_A_REGULAR_FILE;
        return result;
    }
    const int fd = ::open(path, O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) {
            result.reason = "no such file";
        } else if (error == EISDIR) {
            result.reason = IS_A_DIRECTORY;
        } else {
            result.reason = failure("cannot open for reading and writing", error);
        }
        return result;
    }
    result.reason = stamp_open_file(fd, writer);
    if (::close(fd) != 0 && result.reason.empty()) {
        result.reason = failure("stamped and flushed, but closing failed", errno);
    }
    result.stamped = result.reason.empty();
    return result;
}

}  // namespace mirax
