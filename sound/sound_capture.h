// The sound half of mirax-capture: keeps every register write of the run
// and, after it, writes them as a WAV rendered by an emulator and as a VGM.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "pc/virtual_pc.h"
#include "sound/sound_timing.h"

namespace mirax {

// The tune repeats every 512 rows of 8 frames and its row 0 plays in frame
// 1, so its second pass begins in frame 4097: the VGM's loop point.
constexpr uint32_t TUNE_SECOND_PASS_FRAME = 512 * 8 + 1;
constexpr uint32_t TUNE_PASS_FRAMES = 512 * 8;

struct SoundFiles {
    std::string wav_path;
    std::string vgm_path;
    uint32_t wav_rate_hz = OPL_NATIVE_RATE_HZ;
    std::string emulator;
};

// The shutdown reopens the interrupt lines (the second mask write of the
// run, after the one before the frame loop) and then silences the chip.
// Its writes come after the last frame's work: the recorder gives them the
// frame after it, so that they end the sound files instead of cutting the
// last frame short, and a VGM whose run ends on a pass boundary loops
// without a seam.
inline bool shutdown_started(const Pc& pc) { return pc.irq_mask_writes() > 1; }

class SoundRecorder {
public:
    void record(uint32_t frame, uint8_t reg, uint8_t value) { writes_.push_back({frame, reg, value}); }
    const std::vector<OplFrameWrite>& writes() const { return writes_; }

    // Writes the requested files for frames 0 .. frames_done (the sound
    // lasts until frame frames_done + 1 would begin; writes stamped with
    // that frame end the VGM). Returns the first error, or an empty string.
    std::string write_files(const SoundFiles& files, uint32_t frames_done) const;

private:
    std::vector<OplFrameWrite> writes_;
};

}  // namespace mirax
