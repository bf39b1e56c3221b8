/*
 * Turns the capture's output files and a virtual PC run into plain lists that tests can compare. A
 * VGM file is read as bytes, split into commands and then reduced to register writes at absolute
 * samples; the log of a run becomes the same type through the frame clock, so the two compare
 * directly. Malformed input is reported as a gtest failure and whatever was read so far is
 * returned.
 */
#include "audio_support.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "intro/core/services.h"

namespace mirax {

uint32_t le32(const std::vector<uint8_t>& bytes, size_t at) {
    // at() throws past the end, so a short file cannot yield a made-up number. The bytes 44 AC 00
    // 00 give 44100.
    return uint32_t(bytes.at(at)) | uint32_t(bytes.at(at + 1)) << 8 | uint32_t(bytes.at(at + 2)) << 16 |
           uint32_t(bytes.at(at + 3)) << 24;
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<VgmCommand> parse_vgm_commands(const std::vector<uint8_t>& file) {
    std::vector<VgmCommand> commands;
    if (file.size() < 0x80) {
        ADD_FAILURE() << "a VGM file of " << file.size() << " bytes has no header";
        return commands;
    }
    // The stored offset counts from its own field, so a value of 0x4C puts the data at 0x80.
    size_t at = 0x34 + le32(file, 0x34);
    while (at < file.size()) {
        VgmCommand c;
        c.offset = at;
        c.code = file[at];
        // A command cut off by the end of the file fails this test and ends up in the failure
        // branch.
        if (c.code == 0x5A && at + 2 < file.size()) {
            c.reg = file[at + 1];
            c.value = file[at + 2];
            at += 3;
        } else if (c.code == 0x61 && at + 2 < file.size()) {
            c.wait = uint32_t(file[at + 1]) | uint32_t(file[at + 2]) << 8;
            at += 3;
        } else if (c.code == 0x62 || c.code == 0x63) {
            // At 44100 Hz these are one 60th and one 50th of a second.
            c.wait = c.code == 0x62 ? 735 : 882;
            at += 1;
        } else if (c.code >= 0x70 && c.code <= 0x7F) {
            // The low four bits hold the wait less one: 0x70 waits 1 sample, 0x7F waits 16.
            c.wait = (c.code & 0x0F) + 1u;
            at += 1;
        } else if (c.code == 0x66) {
            // The end command is kept as the last entry, so callers must allow for it when
            // counting from the back.
            commands.push_back(c);
            return commands;
        } else {
            ADD_FAILURE() << "command " << std::hex << int(c.code) << " at offset " << at;
            return commands;
        }
        commands.push_back(c);
    }
    ADD_FAILURE() << "no end command";
    return commands;
}

std::vector<TimedWrite> vgm_writes(const std::vector<VgmCommand>& commands) {
    std::vector<TimedWrite> writes;
    uint64_t sample = 0;
    for (const VgmCommand& c : commands) {
        sample += c.wait;
        if (c.code == 0x5A) writes.push_back({sample, c.reg, c.value});
    }
    return writes;
}

std::vector<TimedWrite> timed_writes(const std::vector<OplFrameWrite>& writes, uint32_t rate_hz) {
    std::vector<TimedWrite> timed;
    for (const OplFrameWrite& w : writes) timed.push_back({sample_of_frame(w.frame, rate_hz), w.reg, w.value});
    return timed;
}

std::vector<int16_t> read_wav(const std::string& path, int* rate_hz) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::vector<int16_t> samples(size_t(info.frames));
    EXPECT_EQ(sf_read_short(f, samples.data(), info.frames), info.frames);
    sf_close(f);
    if (rate_hz) *rate_hz = info.samplerate;
    return samples;
}

void OplWriteLog::on_retrace(Pc& pc, uint32_t frames_done) {
    // With a last frame of 8193, Esc goes down once 8192 frames are done.
    if (frames_done + 1 >= last_frame_) pc.key_byte(ESC_MAKE_CODE);
}

int run_capture(const std::string& arguments) {
    std::string command = std::string(MIRAX_CAPTURE_PATH) + " " + arguments;
    int status = std::system(command.c_str());
    // -1 lies outside the range of exit statuses, so an abnormal end cannot pass for one.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace mirax
