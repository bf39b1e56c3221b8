// Register writes as a VGM 1.51 file for one YM3812 (OPL2).
//
// Layout: a 128-byte header, then the commands from offset 80h:
//   5Ah rr vv  write vv to register rr
//   61h nn nn  wait nnnn samples of 44100 Hz (little-endian)
//   62h / 63h  wait 735 / 882 samples
//   7nh        wait n + 1 samples
//   66h        end of data
// Header fields (32-bit little-endian): 00h "Vgm ", 04h file size - 4,
// 08h version 151h, 18h total samples, 1Ch loop offset relative to 1Ch
// (0 = no loop), 20h samples in the loop, 34h data offset relative to 34h,
// 50h YM3812 clock, 5Ch YMF262 clock (must stay 0, or players take the data
// for an OPL3 and drop the YM3812 writes).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "sound/sound_timing.h"

namespace mirax {

constexpr uint32_t VGM_VERSION = 0x151;
constexpr uint32_t VGM_HEADER_BYTES = 0x80;
constexpr uint32_t YM3812_CLOCK_HZ = 3579545;

constexpr uint8_t VGM_WRITE_YM3812 = 0x5A;
constexpr uint8_t VGM_WAIT = 0x61;
constexpr uint8_t VGM_WAIT_735 = 0x62;
constexpr uint8_t VGM_WAIT_882 = 0x63;
constexpr uint8_t VGM_WAIT_SHORT = 0x70;  // 70h..7Fh: 1..16 samples
constexpr uint8_t VGM_END = 0x66;

struct VgmFile {
    std::vector<uint8_t> bytes;
    std::string error;  // set when the run does not fit the format
};

// The writes of frames 0 .. end_frame - 1, each at its frame's 44100 Hz
// sample, lasting up to the start of end_frame; writes of end_frame itself
// come last, just before the end command (a looping player makes them right
// before it jumps back). With loop_frame in
// 1 .. end_frame - 1 the loop starts at that frame's first sample;
// loop_frame 0 means no loop.
VgmFile build_vgm(const std::vector<OplFrameWrite>& writes, uint32_t end_frame, uint32_t loop_frame);

}  // namespace mirax
