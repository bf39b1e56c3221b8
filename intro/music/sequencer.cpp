/*
 * Advances the tune by frames and rows and mirrors its events in the palette. Each tick fades the
 * flash colours first; on a row tick every channel then counts its note down, and one that has run
 * out reads its next event, writes the chip and relights its colour. Fading first leaves a new
 * flash at full strength for the next upload.
 */
#include "intro/music/sequencer.h"

#include "intro/assets/note_table.h"
#include "intro/music/fm_chip.h"

namespace mirax {

namespace {

constexpr uint16_t FLASH_FIRST_BYTE = FLASH_FIRST_COLOUR * 3;
constexpr uint16_t FLASH_BYTES = TRACK_COUNT * 3;

void fade_flashes(PaletteBuffer& palette) {
    for (uint16_t i = FLASH_FIRST_BYTE; i < FLASH_FIRST_BYTE + FLASH_BYTES; ++i) {
        // The test keeps a component from wrapping below 0: 30 reaches 0 after 15 fades, 62 after
        // 31.
        if (palette.bytes[i] >= FLASH_FADE_STEP)
            palette.bytes[i] = static_cast<uint8_t>(palette.bytes[i] - FLASH_FADE_STEP);
    }
}

void flash(PaletteBuffer& palette, uint8_t channel) {
    const uint16_t at = static_cast<uint16_t>(FLASH_FIRST_BYTE + channel * 3);
    palette.bytes[at] = FLASH_RED;
    palette.bytes[at + 1] = FLASH_GREEN;
    palette.bytes[at + 2] = FLASH_BLUE;
}

// The channel's current note has run out: key it off, flash, and start the
// next event of its track, jumping over the end marker within the row.
void next_event(Sequencer& sequencer, Pc& pc, PaletteBuffer& palette, uint8_t channel) {
    // The chip starts a note when key-on goes from clear to set, so without this key-off a
    // following note would not be struck afresh.
    set_frequency(pc, channel, FREQUENCY_KEY_OFF);
    flash(palette, channel);
    TrackPosition& track = sequencer.track_table[channel];
    uint16_t at = track.read_position;
    uint8_t byte = sequencer.tune[at++];
    // A track needs an event at its start: an end marker there would keep this loop running
    // forever.
    while (byte == TRACK_END) {
        at = track.restart_position;
        byte = sequencer.tune[at++];
    }
    if (byte >= LENGTH_BYTE_FIRST) {
        // The length stays in force for later notes that bring no length byte. LENGTH_BYTE_FIRST +
        // 4 stores 3, and the countdown 2, 1, 0, -1 brings the next event four rows later.
        sequencer.note_length[channel] = static_cast<uint8_t>(byte - (LENGTH_BYTE_FIRST + 1));
        byte = sequencer.tune[at++];
    }
    set_frequency(pc, channel, note_frequency_word(byte));
    sequencer.note_countdown[channel] = static_cast<int8_t>(sequencer.note_length[channel]);
    track.read_position = at;
}

}  // namespace

uint16_t note_frequency_word(uint8_t note_byte) {
    uint8_t index = note_byte & 0x0F;
    if (index >= NOTE_TABLE_WORDS) index = REST_INDEX;
    const uint16_t word = NOTE_TABLE[index];
    // Times 4 puts the block in bits 2..4 of the high byte: note byte 43h takes table word 3 and
    // adds 10h for block 4.
    const uint8_t high = static_cast<uint8_t>((word >> 8) + (note_byte >> 4) * 4);
    return static_cast<uint16_t>((high << 8) | (word & 0xFF));
}

void sequencer_tick(Sequencer& sequencer, Pc& pc, PaletteBuffer& palette) {
    fade_flashes(palette);
    if (sequencer.row_timer != 0) {
        --sequencer.row_timer;
        return;
    }
    // Seven calls count this down to 0 and the eighth plays the next row.
    sequencer.row_timer = FRAMES_PER_ROW - 1;
    for (uint8_t c = 0; c < TRACK_COUNT; ++c) {
        // Countdowns start at 0, so the first row takes them to -1 and starts an event on every
        // track.
        const int8_t left = static_cast<int8_t>(static_cast<uint8_t>(sequencer.note_countdown[c]) - 1);
        sequencer.note_countdown[c] = left;
        if (left >= 0) continue;
        next_event(sequencer, pc, palette, c);
    }
}

}  // namespace mirax
