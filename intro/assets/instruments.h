// The tune's eight FM instruments, one record per chip channel 0..7, and the
// operator layout of the chip's melodic channels.
#pragma once

#include <stdint.h>

namespace mirax {

// One instrument: the values for 20h, 40h, 60h, 80h and E0h (modulator,
// then carrier, for each group) and C0h, in the order they are written.
constexpr uint8_t INSTRUMENT_BYTES = 11;
constexpr uint8_t INSTRUMENT_COUNT = 8;
constexpr uint8_t FM_CHANNELS = 9;

// Eight records back to back, channel order; each channel has its own
// record even where two hold the same bytes.
extern const uint8_t INSTRUMENT_BANK[INSTRUMENT_COUNT * INSTRUMENT_BYTES];
// Byte offset of channel c's record in INSTRUMENT_BANK.
extern const uint16_t INSTRUMENT_REFERENCES[INSTRUMENT_COUNT];

// Register of channel c's modulator in the 20h group; less 20h it is the
// operator offset in every operator group, and the carrier is 3 above it.
extern const uint8_t MODULATOR_REGISTER[FM_CHANNELS];

}  // namespace mirax
