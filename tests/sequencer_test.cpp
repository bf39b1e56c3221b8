// The sequencer: row timing, events with key-off and flash, the fade, the
// track format (length bytes, end marker, blocks) and the frequency words.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "intro/music/sequencer.h"
#include "opl_log.h"

namespace mirax {
namespace {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

Rgb flash_colour(const PaletteBuffer& palette, uint8_t channel) {
    const uint8_t* p = &palette.bytes[(FLASH_FIRST_COLOUR + channel) * 3];
    return {p[0], p[1], p[2]};
}

struct Player {
    Pc pc;
    OplLog log;
    Sequencer sequencer;
    PaletteBuffer palette{};
    Player() { pc.set_observer(&log); }
    // Runs `calls` ticks and returns the writes they made.
    std::vector<OplWrite> tick(int calls = 1) {
        log.writes.clear();
        for (int i = 0; i < calls; ++i) sequencer_tick(sequencer, pc, palette);
        return log.writes;
    }
};

// Key-off, then the new word, as one event of `channel` writes them.
std::vector<OplWrite> event(uint8_t channel, uint16_t word) {
    const uint8_t a = static_cast<uint8_t>(0xA0 + channel), b = static_cast<uint8_t>(0xB0 + channel);
    const uint8_t low = static_cast<uint8_t>(word & 0xFF), high = static_cast<uint8_t>(word >> 8);
    return {{a, 0x00}, {b, 0x00}, {a, low}, {b, high}};
}

TEST(Sequencer, FirstCallStartsAllEightChannelsAndFlashesThem) {
    auto p = std::make_unique<Player>();
    const std::vector<OplWrite> w = p->tick();
    // Notes 22h, 12h, 20h, 64h on channels 0..3; rests on 4..7.
    const uint16_t words[8] = {0x2998, 0x2598, 0x296B, 0x39CA, 0x03E8, 0x03E8, 0x03E8, 0x03E8};
    std::vector<OplWrite> expected;
    for (uint8_t c = 0; c < 8; ++c) {
        const std::vector<OplWrite> e = event(c, words[c]);
        expected.insert(expected.end(), e.begin(), e.end());
    }
    EXPECT_EQ(w, expected);
    EXPECT_EQ(p->sequencer.row_timer, 7);
    for (uint8_t c = 0; c < 8; ++c) EXPECT_EQ(flash_colour(p->palette, c), (Rgb{30, 30, 62})) << int(c);
    // Notes of 4, 16, 4, 2 rows and rests of 4, 64, 126, 126: each countdown
    // is the rows left after this one.
    const int8_t countdown[8] = {3, 15, 3, 1, 3, 63, 125, 125};
    for (uint8_t c = 0; c < 8; ++c) EXPECT_EQ(p->sequencer.note_countdown[c], countdown[c]) << int(c);
}

TEST(Sequencer, PlaysARowEveryEighthCallAndOnlyFadesBetween) {
    auto p = std::make_unique<Player>();
    p->tick();
    for (int call = 2; call <= 8; ++call) {
        EXPECT_TRUE(p->tick().empty()) << "call " << call;
        const uint8_t faded = static_cast<uint8_t>(2 * (call - 1));
        const uint8_t red = uint8_t(30 - faded), blue = uint8_t(62 - faded);
        EXPECT_EQ(flash_colour(p->palette, 0), (Rgb{red, red, blue})) << "call " << call;
    }
    // Call 9 is the second row: every note still runs.
    EXPECT_TRUE(p->tick().empty());
    EXPECT_EQ(p->sequencer.row_timer, 7);
    EXPECT_EQ(p->sequencer.note_countdown[3], 0);
    // Call 17, the third row: the hi-hat's 2-row note has run out.
    EXPECT_EQ(p->tick(8), event(3, 0x39CA));
    EXPECT_EQ(flash_colour(p->palette, 3), (Rgb{30, 30, 62}));
    EXPECT_EQ(flash_colour(p->palette, 1), (Rgb{0, 0, 30}));
}

TEST(Sequencer, FadesReachExactlyZeroAndLeaveOneAlone) {
    auto p = std::make_unique<Player>();
    p->tick(16);  // channel 1 flashed in call 1 and not since
    EXPECT_EQ(flash_colour(p->palette, 1), (Rgb{0, 0, 32}));
    p->tick(16);
    EXPECT_EQ(flash_colour(p->palette, 1), (Rgb{0, 0, 0}));
    p->tick(40);
    EXPECT_EQ(flash_colour(p->palette, 1), (Rgb{0, 0, 0}));

    auto q = std::make_unique<Player>();
    q->palette.bytes[FLASH_FIRST_COLOUR * 3 + 3 * 7 + 2] = 1;  // channel 7 blue
    q->palette.bytes[FLASH_FIRST_COLOUR * 3 - 1] = 9;          // colour 73, not a flash
    q->palette.bytes[(FLASH_FIRST_COLOUR + 8) * 3] = 9;        // colour 82
    q->sequencer.row_timer = 3;                                // no row in this call
    q->tick();
    EXPECT_EQ(q->palette.bytes[FLASH_FIRST_COLOUR * 3 + 3 * 7 + 2], 1);
    EXPECT_EQ(q->palette.bytes[FLASH_FIRST_COLOUR * 3 - 1], 9);
    EXPECT_EQ(q->palette.bytes[(FLASH_FIRST_COLOUR + 8) * 3], 9);
}

// Channel 0 plays 80h 71h 22h and loops; channels 1..7 rest 127 rows.
const uint8_t FIXTURE[] = {0x80, 0x71, 0x22, 0x00, 0xFF, 0x0C, 0x00};

TEST(Sequencer, LengthByte80hEndMarkerWithinTheRowAndBlockInHighByte) {
    auto p = std::make_unique<Player>();
    p->sequencer.tune = FIXTURE;
    p->sequencer.track_table[0] = {0, 0};
    for (uint8_t c = 1; c < 8; ++c) p->sequencer.track_table[c] = {4, 4};
    std::vector<OplWrite> w = p->tick();
    // 71h: F-number low byte 81h, then key-on + block 7 + bits 9..8 = 3Dh.
    EXPECT_EQ(std::vector<OplWrite>(w.begin(), w.begin() + 4), event(0, 0x3D81));
    EXPECT_EQ(p->sequencer.note_length[0], 0xFF);
    EXPECT_EQ(p->sequencer.note_length[1], 0x7E);
    // 80h gives one-row notes: the next row plays 22h.
    EXPECT_EQ(p->tick(8), event(0, 0x2998));
    // The end marker costs no row: the row after plays the first note again.
    EXPECT_EQ(p->tick(8), event(0, 0x3D81));
    EXPECT_EQ(flash_colour(p->palette, 0), (Rgb{30, 30, 62}));
    EXPECT_EQ(p->sequencer.track_table[0].read_position, 2);
    EXPECT_EQ(p->sequencer.track_table[0].restart_position, 0);
}

TEST(Sequencer, FrequencyWordsAddTheBlockToTheHighByte) {
    struct Case {
        uint8_t note;
        uint16_t word;
    };
    const Case cases[] = {
        {0x22, 0x2998},
        {0x71, 0x3D81},
        {0x64, 0x39CA},
        {0x0C, 0x03E8},
        {0x5B, 0x3764},
        {0x10, 0x256B},
        // Indexes 13..15 are rests: the index 12 word with the block, key-on clear.
        {0x0D, 0x03E8},
        {0x3E, 0x0FE8},
        {0x7F, 0x1FE8},
    };
    for (const Case& c : cases) EXPECT_EQ(note_frequency_word(c.note), c.word) << std::hex << int(c.note);
}

TEST(Sequencer, SecondPassRepeatsTheFirstRowForRow) {
    auto p = std::make_unique<Player>();
    std::vector<std::vector<OplWrite>> first_pass;
    for (int row = 0; row < 512; ++row) first_pass.push_back(p->tick(8));
    for (int row = 0; row < 512; ++row) ASSERT_EQ(p->tick(8), first_pass[row]) << "row " << row;
}

}  // namespace
}  // namespace mirax
