// The tune's tracks: their format, sizes, contents and how they fit together.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "intro/assets/tune.h"

namespace mirax {
namespace {

// Decodes each track of the tune into timed events and compares them with a table of expected
// figures, with the repeats inside a track and with the neighbouring track. The decoder walks the
// bytes once, checks the format on the way and adds up the lengths to give each event its start
// row. The tests then work on those events where timing matters, and on raw bytes where the exact
// encoding does. Rests stay in the event list, because they move the rows on, but are not counted
// as notes.
struct Event {
    int row = 0;   // start within the pass
    int rows = 0;  // length
    uint8_t note = 0;
    bool rest() const { return (note & 0x0F) == 12; }
};

const uint8_t* track_bytes(uint8_t t) { return &TUNE[track_offset(t)]; }

// One pass of a track, checking the format as it goes.
std::vector<Event> decode(uint8_t t) {
    const uint8_t* b = track_bytes(t);
    std::vector<Event> events;
    // The length carries over from event to event until another length byte changes it, so a track
    // has to open with one: without it the first events would last 0 rows.
    int length = 0;
    int row = 0;
    EXPECT_GE(b[0], 0x80) << "track " << int(t) << " starts without a length byte";
    // Stops one byte short, as the last byte is the end marker checked after the loop. A zero
    // found earlier is an error.
    for (uint16_t i = 0; i + 1 < TRACK_BYTES[t]; ++i) {
        uint8_t byte = b[i];
        EXPECT_NE(byte, 0x00) << "track " << int(t) << " has an end marker at " << i;
        // A length byte is 0x80 plus the rows, and the note follows it directly: 0x84 0x22 is note
        // 0x22 for 4 rows, and a further 0x22 alone lasts 4 rows too.
        if (byte >= 0x80) {
            length = byte - 0x80;
            byte = b[++i];
            EXPECT_TRUE(byte >= 0x01 && byte <= 0x7F) << "track " << int(t) << " byte " << i;
        }
        EXPECT_LE(byte & 0x0F, 12) << "track " << int(t) << " byte " << i;
        events.push_back({row, length, byte});
        row += length;
    }
    EXPECT_EQ(b[TRACK_BYTES[t] - 1], 0x00) << "track " << int(t) << " has no end marker";
    return events;
}

// What one track should decode to. Rests are listed by length in playing order; blocks (high four
// bits), indexes (low four bits) and lengths are the distinct values among the notes alone. Track
// 5 therefore has 64 under rests but not under lengths.
struct TrackFigures {
    uint16_t bytes;
    int events;
    int notes;
    std::vector<int> rests;
    std::set<int> blocks;
    std::set<int> indexes;
    std::set<int> lengths;
    std::vector<uint8_t> first_bytes;
};

// One row a group, as the comments name them.
// clang-format off
const TrackFigures FIGURES[TRACK_COUNT] = {
    {249, 176, 176, {}, {2, 3}, {0, 2, 5, 7, 9, 10}, {1, 2, 4},
     {0x84, 0x22, 0x22, 0x22, 0x82, 0x22, 0x27, 0x84, 0x30, 0x30, 0x30, 0x82, 0x30, 0x32}},
    {57, 40, 40, {}, {1, 2}, {0, 2, 5, 10}, {8, 16}, {0x90, 0x12, 0x20, 0x1A, 0x88, 0x1A, 0x15}},
    {130, 128, 128, {}, {2}, {0}, {4}, {0x84, 0x20, 0x20, 0x20}},
    {258, 256, 256, {}, {6}, {4}, {2}, {0x82, 0x64, 0x64, 0x64}},
    {69, 65, 64, {4}, {7}, {1}, {4, 8}, {0x84, 0x0C, 0x88, 0x71, 0x71, 0x71}},
    {197, 193, 192, {64}, {4, 5}, {0, 2, 4, 5, 9, 10}, {2, 66},
     {0xC0, 0x0C, 0x82, 0x52, 0x55, 0x54, 0x55, 0x52, 0x55, 0x54, 0x55}},
    {175, 145, 143, {126, 2}, {3, 4, 5, 6}, {0, 2, 4, 5, 7, 9, 10}, {1, 2, 3, 4, 6, 8, 10, 12, 14, 28},
     {0xFE, 0x0C, 0x82, 0x0C, 0x81, 0x45, 0x44, 0x8E, 0x45}},
    {172, 137, 135, {126, 5}, {3, 4, 5, 6}, {0, 2, 4, 5, 7, 9, 10}, {1, 2, 3, 4, 6, 8, 10, 14, 16, 30},
     {0xFE, 0x0C, 0x85, 0x0C, 0x81, 0x45, 0x44, 0x8E, 0x45}},
};
// clang-format on

TEST(Tune, EveryTrackHasItsFiguresAndA512RowPass) {
    // The sum of the eight byte counts below, from 249 to 172, so the tracks fill the array with
    // nothing between or after them.
    EXPECT_EQ(sizeof TUNE, 1307u);
    for (uint8_t t = 0; t < TRACK_COUNT; ++t) {
        SCOPED_TRACE(::testing::Message() << "track " << int(t));
        const TrackFigures& f = FIGURES[t];
        const std::vector<Event> events = decode(t);
        EXPECT_EQ(TRACK_BYTES[t], f.bytes);
        EXPECT_EQ(int(events.size()), f.events);
        int notes = 0, rows = 0;
        std::vector<int> rests;
        std::set<int> blocks, indexes, lengths;
        for (const Event& e : events) {
            // Rests count towards the pass too: track 4 is a 4-row rest, 63 notes of 8 rows and
            // one of 4, which makes 512.
            rows += e.rows;
            if (e.rest()) {
                rests.push_back(e.rows);
                continue;
            }
            ++notes;
            blocks.insert(e.note >> 4);
            indexes.insert(e.note & 0x0F);
            lengths.insert(e.rows);
        }
        EXPECT_EQ(rows, 512);
        EXPECT_EQ(notes, f.notes);
        EXPECT_EQ(rests, f.rests);
        EXPECT_EQ(blocks, f.blocks);
        EXPECT_EQ(indexes, f.indexes);
        EXPECT_EQ(lengths, f.lengths);
        // Compares only as many bytes as the table lists, so the openings may differ in length.
        EXPECT_EQ(std::vector<uint8_t>(track_bytes(t), track_bytes(t) + f.first_bytes.size()), f.first_bytes);
    }
}

// Track t's bytes from `from`, `count` of them.
std::vector<uint8_t> bytes(uint8_t t, int from, int count) {
    return std::vector<uint8_t>(track_bytes(t) + from, track_bytes(t) + from + count);
}

TEST(Tune, FiguresRepeatAsBuilt) {
    // Channel 0: a 31-byte, 64-row figure eight times; channel 1 7 bytes.
    for (int k = 1; k < 8; ++k) EXPECT_EQ(bytes(0, 31 * k, 31), bytes(0, 0, 31)) << "bass figure " << k;
    for (int k = 1; k < 8; ++k) EXPECT_EQ(bytes(1, 7 * k, 7), bytes(1, 0, 7)) << "root figure " << k;
    const std::vector<Event> bass = decode(0);
    // The bass has 176 events in eight figures, 22 each, so event 22 opens the second figure; 8 *
    // 64 rows make the pass of 512.
    EXPECT_EQ(bass[22].row, 64);
    // Channels 2..4 are plain pulses.
    EXPECT_EQ(bytes(2, 1, 128), std::vector<uint8_t>(128, 0x20));
    EXPECT_EQ(bytes(3, 1, 256), std::vector<uint8_t>(256, 0x64));
    EXPECT_EQ(bytes(4, 3, 63), std::vector<uint8_t>(63, 0x71));
    EXPECT_EQ(bytes(4, 66, 3), (std::vector<uint8_t>{0x84, 0x71, 0x00}));
    // Channel 5: a 64-row rest, then 32 two-row notes six times, the very
    // last held for 66 rows.
    const std::vector<Event> arp = decode(5);
    // Event 0 is the rest, so the notes start at 1 and note i is compared with its place in the
    // first 32.
    for (size_t i = 1; i < arp.size(); ++i) {
        EXPECT_EQ(arp[i].note, arp[1 + (i - 1) % 32].note) << "arpeggio note " << i;
        EXPECT_EQ(arp[i].rows, i + 1 == arp.size() ? 66 : 2) << "arpeggio note " << i;
    }
    EXPECT_EQ(bytes(5, 194, 3), (std::vector<uint8_t>{0xC2, 0x55, 0x00}));
    // Channel 6 ends on a 28-row note.
    EXPECT_EQ(bytes(6, 172, 3), (std::vector<uint8_t>{0x9C, 0x55, 0x00}));
}

TEST(Tune, ChannelSevenEchoesChannelSixThreeRowsLater) {
    const std::vector<Event> lead = decode(6);
    const std::vector<Event> echo = decode(7);
    int followed = 0, held = 0;
    std::vector<Event> own;
    for (const Event& e : echo) {
        if (e.rest()) continue;
        bool follows = false;
        for (size_t i = 0; i < lead.size(); ++i) {
            // An echo matches on start row and note, not on length. The lead's first note starts
            // at row 126 + 2 = 128 and the echo's at 126 + 5 = 131.
            if (lead[i].row + 3 != e.row || lead[i].note != e.note) continue;
            follows = true;
            if (e.rows != lead[i].rows) {
                // Two 2-row notes of the lead held as one 4-row note.
                EXPECT_EQ(e.rows, 4) << "row " << e.row;
                // Has to stop the test here, since the next lead note is read below.
                ASSERT_LT(i + 1, lead.size());
                EXPECT_EQ(lead[i].rows, 2) << "row " << e.row;
                EXPECT_EQ(lead[i + 1].rows, 2) << "row " << e.row;
                ++held;
            }
        }
        if (follows) {
            ++followed;
        } else {
            own.push_back(e);
        }
    }
    // These counts account for all 143 lead notes: 132 matched directly, 4 absorbed as the second
    // half of a held note, and the last 7 not echoed.
    EXPECT_EQ(followed, 132);
    EXPECT_EQ(held, 4);
    ASSERT_EQ(own.size(), 3u);
    // The echo's own three notes run to the end of the pass: 450 + 16 + 16 + 30 = 512.
    EXPECT_EQ(own[0].row, 450);
    EXPECT_EQ(own[0].rows, 16);
    EXPECT_EQ(own[1].rows, 16);
    EXPECT_EQ(own[2].rows, 30);
    EXPECT_EQ(own[2].note, 0x52);
    EXPECT_EQ(bytes(7, 169, 3), (std::vector<uint8_t>{0x9E, 0x52, 0x00}));
    // The echo's ending replaces the lead's last seven notes, which start
    // at or after row 447 (three rows before 450).
    EXPECT_EQ(lead[lead.size() - 7].row, 447);
}

}  // namespace
}  // namespace mirax
