// The FM chip (YM3812, OPL2) at the AdLib ports: register writes with their
// settling reads, instrument loading, frequency words and the chip set-up.
//
// The chip is only ever written. The reads after each write pass the time
// the chip needs to take a register index (about 3.3 us) and a data byte
// (about 23 us); they are counted in port accesses, not timed.
#pragma once

#include <stdint.h>

#include "intro/core/hardware.h"
#include "intro/core/platform.h"

namespace mirax {

// FM_INDEX_PORT (388h) selects a register, FM_DATA_PORT (389h) writes it.
constexpr uint8_t FM_INDEX_WAIT_READS = 7;
constexpr uint8_t FM_DATA_WAIT_READS = 30;

// Chip-wide registers.
constexpr uint8_t FM_TEST_REGISTER = 0x01;    // bit 5 waveform-select enable
constexpr uint8_t FM_CSM_REGISTER = 0x08;     // bit 7 CSM, bit 6 keyboard split
constexpr uint8_t FM_RHYTHM_REGISTER = 0xBD;  // depths, rhythm mode, drum keys
constexpr uint8_t FM_WAVEFORM_SELECT_ENABLE = 0x20;
// Channel registers: F-number low byte; key-on, block, F-number bits 9..8;
// feedback and connection.
constexpr uint8_t FM_FNUMBER_REGISTER = 0xA0;
constexpr uint8_t FM_KEY_BLOCK_REGISTER = 0xB0;
constexpr uint8_t FM_FEEDBACK_REGISTER = 0xC0;
constexpr uint8_t FM_CARRIER_STEP = 3;  // carrier register = modulator + 3

// Frequency word 0000h: key off, F-number 0, block 0.
constexpr uint16_t FREQUENCY_KEY_OFF = 0x0000;

// Index write, 7 reads of 388h, data write, 30 reads of 389h.
void fm_write(Pc& pc, uint8_t reg, uint8_t value);
// `first` to the modulator register `reg`, then `second` to its carrier.
void fm_write_pair(Pc& pc, uint8_t reg, uint8_t first, uint8_t second);
// The 11 bytes of an instrument record into channel 0..8: 20h, 40h, 60h,
// 80h and E0h pairs, then C0h.
void load_instrument(Pc& pc, uint8_t channel, const uint8_t* record);
// Low byte to A0h+channel, then high byte (with the key-on bit) to
// B0h+channel, so a note starts with its pitch already in place.
void set_frequency(Pc& pc, uint8_t channel, uint16_t word);
// 01h = 20h, 08h = 00h, BDh = 00h, then for channels 0..7 the channel's
// instrument and a key-off: 107 writes. Channel 8 is left as it is: the
// tune never plays it, and nothing in the intro keys it on, so the set-up
// keeps to the writes the tune needs.
void fm_reset(Pc& pc);

}  // namespace mirax
