#include "sound/wav_file.h"

#include <sndfile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/replace_file.h"
#include "sound/opl_render.h"

namespace mirax {

std::string write_opl_wav(const std::string& path, OplChip& chip, const std::vector<OplFrameWrite>& writes,
                          uint32_t end_frame, uint32_t rate_hz) {
    std::string temporary = temporary_name_for(path);
    SF_INFO info{};
    info.samplerate = int(rate_hz);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    errno = 0;
    SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
    if (!file) return "cannot write " + path + ": " + (errno ? std::strerror(errno) : sf_strerror(nullptr));
    std::string error;
    render_opl_writes(chip, writes, end_frame, rate_hz, [&](const int16_t* samples, size_t count) {
        if (sf_write_short(file, samples, sf_count_t(count)) == sf_count_t(count)) return true;
        error = "cannot write " + path + ": " + sf_strerror(file);
        return false;
    });
    if (sf_close(file) != 0 && error.empty()) error = "cannot write " + path + ": closing failed";
    if (!error.empty()) {
        std::remove(temporary.c_str());
        return error;
    }
    return commit_temporary(temporary, path);
}

}  // namespace mirax
