// The command line of mirax-capture.
#pragma once

#include <stdint.h>

#include <string>

#include "frontend/opl_chip.h"
#include "frontend/sound_timing.h"
#include "pc/virtual_pc.h"

namespace mirax {

struct CaptureOptions {
    // Esc is pressed so that this frame is the last (frames count from 1).
    uint32_t last_frame = 7339;
    std::string png_dir;
    std::string shadow_png_dir;
    uint32_t from = 0;  // first frame written as PNG
    uint32_t every = 1;
    std::string exit_screen_path;
    CpuModel cpu = CpuModel::i386;
    uint16_t free_paragraphs = PcConfig{}.free_paragraphs;
    std::string wav_path;
    uint32_t wav_rate_hz = OPL_NATIVE_RATE_HZ;
    std::string vgm_path;
    std::string opl_emulator = DEFAULT_OPL_EMULATOR;
    bool help = false;
};

constexpr uint32_t CAPTURE_MIN_RATE_HZ = 4000;
constexpr uint32_t CAPTURE_MAX_RATE_HZ = 192000;

// Fills `options` from the arguments; returns an empty string or the error.
std::string parse_capture_options(int argc, char** argv, CaptureOptions& options);
const char* capture_usage();

}  // namespace mirax
