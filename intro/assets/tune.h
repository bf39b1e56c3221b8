// The tune: eight tracks, one per FM channel 0..7, stored back to back.
//
// Track bytes: 00h ends the pass (play on from the track's first byte);
// 80h..FFh sets the length of this and the following notes to (byte - 80h)
// rows, 80h counting as one row, and is always followed by a note byte;
// 01h..7Fh is a note, bits 6..4 the block, bits 3..0 the NOTE_TABLE index.
// Every track begins with a length byte and its pass lasts 512 rows.
//
// The bytes are generated from intro/assets/tune.txt; the generated file
// checks its track sizes against TRACK_BYTES.
#pragma once

#include <stdint.h>

namespace mirax {

constexpr uint8_t TRACK_COUNT = 8;
constexpr uint16_t ROWS_PER_PASS = 512;
constexpr uint8_t TRACK_END = 0x00;
constexpr uint8_t LENGTH_BYTE_FIRST = 0x80;

// Bytes of each track, end marker included.
constexpr uint16_t TRACK_BYTES[TRACK_COUNT] = {249, 57, 130, 258, 69, 197, 175, 172};

constexpr uint16_t track_offset(uint8_t track) {
    uint16_t offset = 0;
    for (uint8_t t = 0; t < track; ++t) offset = static_cast<uint16_t>(offset + TRACK_BYTES[t]);
    return offset;
}

constexpr uint16_t TUNE_BYTES = track_offset(TRACK_COUNT);
static_assert(TUNE_BYTES == 1307);

extern const uint8_t TUNE[TUNE_BYTES];

}  // namespace mirax
