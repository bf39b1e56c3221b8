// Plays arbitrary track data through the sequencer and checks what it may
// touch. Shared by the libFuzzer target and the deterministic test run.
//
// The input is cut into eight tracks at its 00h bytes and then bent just
// far enough to keep the track format: each track ends with 00h, its first
// byte (where play restarts) is not 00h, and every length byte is followed
// by a note byte 01h..7Fh. Everything else is left as it came: note bytes
// with any block and any index (13..15 included), any length from 80h to
// FFh, tracks of one byte or of thousands.
//
// What must hold: no read outside the tune (the tune is a heap block of
// exactly its size, so ASan sees any), every channel reads only its own
// track, the restart points never move, the palette changes only in colours
// 74..81, and the chip receives only the A0h/B0h registers of channels 0..7
// in key-off / key-on events of four writes.
#pragma once

#include <stdint.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "intro/core/palette_buffer.h"
#include "intro/music/sequencer.h"
#include "pc/virtual_pc.h"

namespace mirax::fuzz {

struct RandomTune {
    std::vector<uint8_t> bytes;
    uint16_t first[TRACK_COUNT] = {};       // each track's first byte
    uint16_t end_marker[TRACK_COUNT] = {};  // each track's closing 00h
};

constexpr size_t RANDOM_TUNE_MAX_BYTES = 60000;  // positions are 16 bits

inline RandomTune make_random_tune(const uint8_t* data, size_t size) {
    RandomTune tune;
    size_t at = 0;
    for (uint8_t t = 0; t < TRACK_COUNT; ++t) {
        tune.first[t] = static_cast<uint16_t>(tune.bytes.size());
        bool after_length = false;
        while (at < size && data[at] != TRACK_END && tune.bytes.size() < RANDOM_TUNE_MAX_BYTES - 16) {
            uint8_t b = data[at++];
            if (after_length && b >= LENGTH_BYTE_FIRST) b = static_cast<uint8_t>(b & 0x7F);
            if (after_length && b == 0) b = 0x01;
            tune.bytes.push_back(b);
            after_length = !after_length && b >= LENGTH_BYTE_FIRST;
        }
        if (at < size && data[at] == TRACK_END) ++at;
        if (after_length) tune.bytes.push_back(0x0C);                        // a length needs its note
        if (tune.bytes.size() == tune.first[t]) tune.bytes.push_back(0x0C);  // play restarts on a note
        tune.end_marker[t] = static_cast<uint16_t>(tune.bytes.size());
        tune.bytes.push_back(TRACK_END);
    }
    return tune;
}

// Collects the chip writes of one tick and checks their shape.
class ChipWatch : public PcObserver {
public:
    void on_opl_write(uint32_t, uint8_t reg, uint8_t value) override {
        const uint8_t group = reg & 0xF0, channel = reg & 0x0F;
        if ((group != FM_A0 && group != FM_B0) || channel >= TRACK_COUNT) bad_register = true;
        writes.push_back({reg, value});
    }
    struct Write {
        uint8_t reg;
        uint8_t value;
    };
    static constexpr uint8_t FM_A0 = 0xA0;
    static constexpr uint8_t FM_B0 = 0xB0;
    std::vector<Write> writes;
    bool bad_register = false;
};

// Events of one row: A0h+c = 0, B0h+c = 0, A0h+c, B0h+c, channels rising.
[[nodiscard]] inline std::string check_row_writes(const std::vector<ChipWatch::Write>& w) {
    if (w.size() % 4 != 0) return "chip writes of a row are not whole events";
    int last_channel = -1;
    for (size_t i = 0; i < w.size(); i += 4) {
        const uint8_t c = w[i].reg & 0x0F;
        if (c <= last_channel) return "events of a row out of channel order";
        last_channel = c;
        if (w[i].reg != ChipWatch::FM_A0 + c || w[i].value != 0 || w[i + 1].reg != ChipWatch::FM_B0 + c ||
            w[i + 1].value != 0 || w[i + 2].reg != ChipWatch::FM_A0 + c || w[i + 3].reg != ChipWatch::FM_B0 + c)
            return "an event is not key-off then the new word";
    }
    return {};
}

// Plays `ticks` frames of the tune on `pc` (reused between inputs: a fresh
// virtual PC costs more than a short tune); returns what went wrong, or "".
[[nodiscard]] inline std::string play_random_tune(Pc& pc, const uint8_t* data, size_t size, uint32_t ticks) {
    const RandomTune tune = make_random_tune(data, size);
    // A block of exactly the tune's size, so that a read past it is a fault.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[tune.bytes.size()]);
    std::memcpy(bytes.get(), tune.bytes.data(), tune.bytes.size());

    auto sequencer = std::make_unique<Sequencer>();
    sequencer->tune = bytes.get();
    for (uint8_t t = 0; t < TRACK_COUNT; ++t) sequencer->track_table[t] = {tune.first[t], tune.first[t]};

    // Every palette byte distinct from its neighbours, so any write shows.
    PaletteBuffer palette;
    for (uint16_t i = 0; i < PALETTE_BYTES; ++i) palette.bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    const PaletteBuffer before = palette;
    constexpr uint16_t flash_first = FLASH_FIRST_COLOUR * 3, flash_end = flash_first + TRACK_COUNT * 3;

    const uint64_t stray_before = pc.stray_accesses();
    ChipWatch chip;
    pc.set_observer(&chip);
    for (uint32_t tick = 0; tick < ticks; ++tick) {
        chip.writes.clear();
        sequencer_tick(*sequencer, pc, palette);
        if (chip.bad_register) return "a chip register outside A0h..A7h, B0h..B7h";
        if (tick % FRAMES_PER_ROW != 0 && !chip.writes.empty()) return "chip writes outside a row";
        const std::string row = check_row_writes(chip.writes);
        if (!row.empty()) return row;
        if (std::memcmp(palette.bytes, before.bytes, flash_first) != 0 ||
            std::memcmp(palette.bytes + flash_end, before.bytes + flash_end, PALETTE_BYTES - flash_end) != 0)
            return "palette written outside colours 74..81";
        for (uint8_t t = 0; t < TRACK_COUNT; ++t) {
            const TrackPosition& p = sequencer->track_table[t];
            if (p.restart_position != tune.first[t]) return "restart position of a track moved";
            if (p.read_position < tune.first[t] || p.read_position > tune.end_marker[t])
                return "channel " + std::to_string(t) + " left its own track";
        }
    }
    pc.set_observer(nullptr);
    if (pc.stray_accesses() != stray_before) return "stray memory access";
    return {};
}

}  // namespace mirax::fuzz
