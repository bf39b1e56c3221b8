// The sound half of mirax-capture: keeps every register write of the run
// and, after it, writes them as a WAV rendered by an emulator and as a VGM.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "intro/assets/tune.h"
#include "intro/music/sequencer.h"
#include "sound/sound_timing.h"

namespace mirax {

// The sequencer plays a row every FRAMES_PER_ROW frames from the first frame
// of the loop (frame 0 is the start-up), and the tune repeats after
// ROWS_PER_PASS rows: its second pass, the VGM's loop point, begins in frame
// 4097.
constexpr uint32_t FIRST_LOOP_FRAME = 1;
constexpr uint32_t TUNE_PASS_FRAMES = uint32_t(ROWS_PER_PASS) * FRAMES_PER_ROW;
constexpr uint32_t TUNE_SECOND_PASS_FRAME = FIRST_LOOP_FRAME + TUNE_PASS_FRAMES;

struct SoundFiles {
    std::string wav_path;
    std::string vgm_path;
    uint32_t wav_rate_hz = OPL_NATIVE_RATE_HZ;
    std::string emulator;
};

class SoundRecorder {
public:
    void record(uint32_t frame, uint8_t reg, uint8_t value) { writes_.push_back({frame, reg, value}); }
    const std::vector<OplFrameWrite>& writes() const { return writes_; }

    // Writes the requested files for frames 0 .. frames_done (the sound
    // lasts until frame frames_done + 1 would begin; writes stamped with
    // that frame end the VGM). Returns the first error, or an empty string.
    [[nodiscard]] std::string write_files(const SoundFiles& files, uint32_t frames_done) const;

private:
    std::vector<OplFrameWrite> writes_;
};

}  // namespace mirax
