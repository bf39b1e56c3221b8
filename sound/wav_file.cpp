#include "sound/wav_file.h"

#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/replace_file.h"
#include "sound/opl_render.h"

namespace mirax {

namespace {

constexpr size_t COPY_CHUNK_BYTES = 64 * 1024;

// Copies the spooled file from its start into `out`.
[[nodiscard]] std::string copy_spool(int spool_fd, OutputFile& out) {
    if (::lseek(spool_fd, 0, SEEK_SET) != 0) return out.failure(errno);
    std::vector<uint8_t> chunk(COPY_CHUNK_BYTES);
    for (;;) {
        const ssize_t n = ::read(spool_fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return out.failure(errno);
        if (n == 0) return {};
        std::string error = out.write(chunk.data(), size_t(n));
        if (!error.empty()) return error;
    }
}

}  // namespace

std::string write_opl_wav(const std::string& path, OplChip& chip, const std::vector<OplFrameWrite>& writes,
                          uint32_t end_frame, uint32_t rate_hz) {
    OutputFile out;
    std::string error = out.open(path);
    if (!error.empty()) return error;
    // A WAV header holds the data size, written once the size is known, so
    // libsndfile must be able to seek back. A FIFO cannot: the file is
    // built in an unnamed temporary file and copied in.
    std::FILE* spool = nullptr;
    int fd = out.fd();
    if (!out.seekable()) {
        spool = std::tmpfile();
        if (!spool) return out.failure(errno);
        fd = fileno(spool);
    }
    SF_INFO info{};
    info.samplerate = int(rate_hz);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    errno = 0;
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (!file) {
        error = "cannot write " + path + ": " + (errno ? std::strerror(errno) : sf_strerror(nullptr));
    } else {
        render_opl_writes(chip, writes, end_frame, rate_hz, [&](const int16_t* samples, size_t count) {
            errno = 0;
            if (sf_write_short(file, samples, sf_count_t(count)) == sf_count_t(count)) return true;
            error = errno ? out.failure(errno) : "cannot write " + path + ": " + sf_strerror(file);
            return false;
        });
        errno = 0;
        if (sf_close(file) != 0 && error.empty()) {
            error = errno ? out.failure(errno) : "cannot write " + path + ": closing failed";
        }
    }
    if (error.empty() && spool) error = copy_spool(fd, out);
    if (spool) std::fclose(spool);
    if (error.empty()) error = out.commit();
    return error;
}

}  // namespace mirax
