// The VGM file: its header fields and its command stream.
#include <gtest/gtest.h>

#include "audio_support.h"
#include "sound/vgm_file.h"

namespace mirax {
namespace {

// A note on channel 0, a repeated key-on, a gap of 291 frames (longer than
// one 16-bit wait) with the loop point inside it, and a last write.
const std::vector<OplFrameWrite> FIXTURE = {
    {0, 0x01, 0x20}, {0, 0x20, 0x01}, {1, 0xA0, 0x6B},   {1, 0xB0, 0x31},
    {9, 0xB0, 0x11}, {9, 0xB0, 0x31}, {300, 0xB0, 0x00},
};

TEST(Vgm, HeaderFields) {
    // The arguments after the writes are the end frame and the loop frame. The run ends 100 frames
    // after the last write, and the loop starts in the idle gap between frames 9 and 300.
    VgmFile vgm = build_vgm(FIXTURE, 400, 200);
    ASSERT_TRUE(vgm.error.empty());
    const std::vector<uint8_t>& f = vgm.bytes;
    // Stops the test before the fixed offsets are read from a short file. The header fills bytes
    // 00h to 7Fh, so a larger size means at least one command byte follows it.
    ASSERT_GT(f.size(), 0x80u);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "Vgm ");
    struct Field {
        size_t offset;
        uint32_t value;
    };
    // Offsets count from their own field: 4Ch at 34h puts the data at 34h + 4Ch = 80h. The loop
    // length is the difference of two sample positions, so the loop start plus this length meets
    // the total exactly.
    const Field fields[] = {
        {0x04, uint32_t(f.size() - 4)},
        {0x08, 0x151},
        {0x18, uint32_t(sample_of_frame(400, 44100))},
        {0x20, uint32_t(sample_of_frame(400, 44100) - sample_of_frame(200, 44100))},
        {0x34, 0x4C},
        {0x50, 3579545},
        {0x5C, 0},
    };
    for (const Field& field : fields) EXPECT_EQ(le32(f, field.offset), field.value) << "at " << field.offset;
    // Every other header byte is zero: no other chip, no GD3 tag, no rate.
    for (size_t i = 0x0C; i < 0x80; ++i) {
        // The first range spans three fields. The loop offset at 1Ch is among them and is left to
        // the next test, because its value depends on where the commands fall.
        bool named = (i >= 0x18 && i < 0x24) || (i >= 0x34 && i < 0x38) || (i >= 0x50 && i < 0x54);
        if (!named) {
            EXPECT_EQ(f[i], 0) << "header byte " << i;
        }
    }
}

TEST(Vgm, CommandsHoldEveryWriteAtItsSampleWithTheLoopAtItsFrame) {
    VgmFile vgm = build_vgm(FIXTURE, 400, 200);
    std::vector<VgmCommand> commands = parse_vgm_commands(vgm.bytes);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().code, 0x66);
    EXPECT_EQ(commands.back().offset, vgm.bytes.size() - 1);
    EXPECT_EQ(vgm_writes(commands), timed_writes(FIXTURE, 44100));

    uint64_t sample = 0;
    uint64_t loop_sample = 0;
    bool loop_found = false;
    for (size_t i = 0; i < commands.size(); ++i) {
        // The stored offset is relative to its own position, 1Ch. It has to hit the first byte of
        // a command, or a player would resume in the middle of one.
        if (commands[i].offset == 0x1C + le32(vgm.bytes, 0x1C)) {
            loop_found = true;
            // Taken before this command's own wait is added, so it is the time at which the
            // command starts.
            loop_sample = sample;
        }
        sample += commands[i].wait;
        if (commands[i].wait) {
            EXPECT_GE(commands[i].wait, 40u) << "AdPlug would skip this wait";
        }
    }
    EXPECT_TRUE(loop_found) << "the loop offset is not at a command";
    EXPECT_EQ(loop_sample, sample_of_frame(200, 44100));
    EXPECT_EQ(sample, sample_of_frame(400, 44100));
}

TEST(Vgm, WaitsAreMergedAndSplitOnlyWhereTheyMust) {
    // 1354 frames are 851969 samples, 14 more than 13 full 16-bit waits.
    struct Case {
        std::vector<OplFrameWrite> writes;
        uint32_t end_frame;
        uint32_t loop_frame;
        size_t max_waits;  // wait commands at most
    };
    // In the first case a last wait of 14 samples would be under the minimum of 40, so it must
    // share samples with a full one: 65535 + 14 can be split in two and the count stays 14. The
    // extra 1 is the wait from frame 1354 to the end.
    const Case cases[] = {
        {{{0, 0xB0, 0x20}, {1354, 0xB0, 0}}, 1355, 0, 14 + 1},
        {{{0, 0xB0, 0x20}, {1, 0xB0, 0}, {2, 0xB0, 0x20}}, 3, 0, 3},  // frames with writes, no idle frame
        {{}, 10, 5, 2},                                               // empty frames, split at the loop only
    };
    for (const Case& c : cases) {
        VgmFile vgm = build_vgm(c.writes, c.end_frame, c.loop_frame);
        std::vector<VgmCommand> commands = parse_vgm_commands(vgm.bytes);
        size_t waits = 0;
        for (const VgmCommand& command : commands) {
            if (command.wait == 0) continue;
            ++waits;
            EXPECT_GE(command.wait, 40u);
        }
        EXPECT_LE(waits, c.max_waits) << c.end_frame;
        EXPECT_EQ(vgm_writes(commands), timed_writes(c.writes, 44100)) << c.end_frame;
        uint64_t total = 0;
        for (const VgmCommand& command : commands) total += command.wait;
        EXPECT_EQ(total, sample_of_frame(c.end_frame, 44100)) << c.end_frame;
    }
}

TEST(Vgm, WritesOfTheEndFrameComeLastAndLaterOnesAreDropped) {
    VgmFile vgm = build_vgm({{0, 0xB0, 0x20}, {3, 0xB0, 0x00}, {3, 0xB1, 0x00}, {4, 0xB2, 0x00}}, 3, 0);
    std::vector<VgmCommand> commands = parse_vgm_commands(vgm.bytes);
    // The five are a write, one wait over three frames, the two writes of frame 3 and the end
    // command; the write of frame 4 is gone.
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[1].wait, sample_of_frame(3, 44100));
    EXPECT_EQ(commands[2].code, 0x5A);
    EXPECT_EQ(commands[3].reg, 0xB1);
    EXPECT_EQ(commands[4].code, 0x66);
}

TEST(Vgm, NoLoopUnlessTheLoopFrameLiesInsideTheRun) {
    // Frame 0 stands for no loop, 400 would leave a loop of no length, and 401 lies past the end.
    for (uint32_t loop_frame : {0u, 400u, 401u}) {
        VgmFile vgm = build_vgm(FIXTURE, 400, loop_frame);
        EXPECT_EQ(le32(vgm.bytes, 0x1C), 0u) << loop_frame;
        EXPECT_EQ(le32(vgm.bytes, 0x20), 0u) << loop_frame;
    }
}

TEST(Vgm, ARunBeyondThe32BitSampleCountIsAnError) {
    // At about 629.2 samples a frame, 7000000 frames are some 4.4 billion samples, above the
    // 4294967295 that a 32-bit field holds.
    VgmFile vgm = build_vgm(FIXTURE, 7000000, 4097);
    EXPECT_FALSE(vgm.error.empty());
    EXPECT_TRUE(vgm.bytes.empty());
}

}  // namespace
}  // namespace mirax
