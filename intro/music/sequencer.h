// The sequencer: plays the eight tracks of the tune, one row every eighth
// frame, and flashes each channel's colour on every event.
//
// A note byte whose index is 13..15 (none occurs in the tune) plays as a
// rest: the word of index 12 with the block added, key-on clear. The table
// has 13 words, and a silent note is the harmless reading of a byte outside
// it.
#pragma once

#include <stdint.h>

#include "intro/assets/tune.h"
#include "intro/core/palette_buffer.h"
#include "intro/core/platform.h"

namespace mirax {

constexpr uint16_t FRAMES_PER_ROW = 8;
constexpr uint8_t FLASH_RED = 30;
constexpr uint8_t FLASH_GREEN = 30;
constexpr uint8_t FLASH_BLUE = 62;
constexpr uint8_t FLASH_FADE_STEP = 2;

// Where a channel reads its track: both are offsets into the tune data.
struct TrackPosition {
    uint16_t read_position = 0;     // next event; advanced by the player
    uint16_t restart_position = 0;  // the track's first byte; never changed
};

struct Sequencer {
    const uint8_t* tune = TUNE;  // the track bytes that the positions index
    TrackPosition track_table[TRACK_COUNT] = {
        {track_offset(0), track_offset(0)}, {track_offset(1), track_offset(1)}, {track_offset(2), track_offset(2)},
        {track_offset(3), track_offset(3)}, {track_offset(4), track_offset(4)}, {track_offset(5), track_offset(5)},
        {track_offset(6), track_offset(6)}, {track_offset(7), track_offset(7)},
    };
    int8_t note_countdown[TRACK_COUNT] = {};  // rows the current note still lasts
    uint8_t note_length[TRACK_COUNT] = {};    // current note length in rows, minus 1
    uint16_t row_timer = 0;                   // frames left before the next row
};

// The frequency word of a note byte: NOTE_TABLE word of the low nibble,
// block (high nibble) times 4 added to its high byte.
uint16_t note_frequency_word(uint8_t note_byte);

// One frame: fade colours 74..81 by 2, and on every eighth call (the first
// included) play a row.
void sequencer_tick(Sequencer& sequencer, Pc& pc, PaletteBuffer& palette);

}  // namespace mirax
