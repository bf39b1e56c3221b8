// Reading back the sound files the capture writes, for the tests.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "pc/virtual_pc.h"
#include "sound/sound_timing.h"

namespace mirax {

uint32_t le32(const std::vector<uint8_t>& bytes, size_t at);
std::vector<uint8_t> read_bytes(const std::string& path);

// One command of a VGM data stream.
struct VgmCommand {
    size_t offset = 0;  // in the file
    uint8_t code = 0;
    uint32_t wait = 0;  // samples, for the wait commands
    uint8_t reg = 0;
    uint8_t value = 0;
};

// The commands from the data offset to the end command; an unknown command
// or a stream without 66h is a test failure (reported through gtest).
std::vector<VgmCommand> parse_vgm_commands(const std::vector<uint8_t>& file);

// A register write of a VGM file at its 44100 Hz sample.
struct TimedWrite {
    uint64_t sample = 0;
    uint8_t reg = 0;
    uint8_t value = 0;
    bool operator==(const TimedWrite&) const = default;
};
std::vector<TimedWrite> vgm_writes(const std::vector<VgmCommand>& commands);
std::vector<TimedWrite> timed_writes(const std::vector<OplFrameWrite>& writes, uint32_t rate_hz);

// Mono 16-bit samples of a WAV file and its rate.
std::vector<int16_t> read_wav(const std::string& path, int* rate_hz = nullptr);

// Records every OPL write of a run and presses Esc so that `last_frame` is
// the last frame.
class OplWriteLog : public PcObserver {
public:
    explicit OplWriteLog(uint32_t last_frame) : last_frame_(last_frame) {}
    void on_retrace(Pc& pc, uint32_t frames_done) override;
    void on_opl_write(uint32_t frame, uint8_t reg, uint8_t value) override { writes.push_back({frame, reg, value}); }
    std::vector<OplFrameWrite> writes;

private:
    uint32_t last_frame_;
};

// Runs mirax-capture with `arguments`; returns its exit status.
int run_capture(const std::string& arguments);

}  // namespace mirax
