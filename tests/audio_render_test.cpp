// Where frame-stamped register writes land in a rendered sample stream.
#include <gtest/gtest.h>

#include <deque>

#include "sound/opl_render.h"
#include "sound/sound_timing.h"
#include "sound/writes_at_samples.h"

namespace mirax {
namespace {

// Counts samples and notes the position of every write.
class PositionChip : public OplChip {
public:
    void write(uint8_t reg, uint8_t value) override { writes.push_back({position, reg, value}); }
    void render(int16_t* out, size_t samples) override {
        for (size_t i = 0; i < samples; ++i) out[i] = int16_t(position + i);
        position += samples;
    }
    struct At {
        uint64_t sample;
        uint8_t reg;
        uint8_t value;
        bool operator==(const At&) const = default;
    };
    uint64_t position = 0;
    std::vector<At> writes;
};

TEST(SoundTiming, FrameStartsAreRoundedDownAndExactForAnyFrame) {
    struct Case {
        uint32_t frame;
        uint32_t rate;
        uint64_t sample;
    };
    // 70.0863 frames per second: frame 1 at 709.35 samples of 49716 Hz.
    const Case cases[] = {
        {0, 49716, 0},          {1, 49716, 709},           {1, 44100, 629},           {8, 44100, 5033},
        {4097, 44100, 2577931}, {125875, 44100, 79203600}, {125876, 44100, 79204229},
    };
    for (const Case& c : cases) EXPECT_EQ(sample_of_frame(c.frame, c.rate), c.sample) << c.frame << " @ " << c.rate;
    // Against 128-bit arithmetic where the plain 64-bit product overflows.
    for (uint32_t frame : {0xFFFFFFFFu, 0xFFFFFFFEu, 3000000000u, 125874u * 34000u}) {
        for (uint32_t rate : {4000u, 44100u, 49716u, 192000u}) {
            unsigned __int128 exact = (unsigned __int128)frame * rate * 359200u / 25175000u;
            EXPECT_EQ(sample_of_frame(frame, rate), uint64_t(exact)) << frame << " @ " << rate;
        }
    }
}

// The player paces its frames on the same clock, counted in the ticks of a
// performance counter (a nanosecond one on Linux) instead of samples.
TEST(SoundTiming, TheFrameClockInCounterTicksIsExact) {
    for (uint64_t frame : {1ull, 70ull, 125875ull, 125876ull, 86400ull * 70, 0xFFFFFFFFull}) {
        for (uint64_t ticks_per_second : {1000000ull, 1000000000ull, 3579545ull, 24000000000ull}) {
            unsigned __int128 exact =
                (unsigned __int128)frame * ticks_per_second * VGA_DOTS_PER_FRAME / VGA_DOT_CLOCK_HZ;
            EXPECT_EQ(frame_start(frame, ticks_per_second), uint64_t(exact)) << frame << " @ " << ticks_per_second;
        }
    }
}

TEST(SoundRender, EachWriteTakesEffectAtItsFramesSampleAndTheStreamEndsAtEndFrame) {
    PositionChip chip;
    std::vector<OplFrameWrite> writes = {{0, 0x01, 0x20},    {0, 0xB0, 0x00},    {1, 0xA0, 0x6B},   {1, 0xB0, 0x21},
                                         {2000, 0xB0, 0x01}, {2999, 0x20, 0x40}, {3000, 0xB0, 0x22}};
    std::vector<int16_t> stream;
    bool done = render_opl_writes(chip, writes, 3000, 49716, [&](const int16_t* s, size_t n) {
        stream.insert(stream.end(), s, s + n);
        return true;
    });
    EXPECT_TRUE(done);
    std::vector<PositionChip::At> expected = {{0, 0x01, 0x20},   {0, 0xB0, 0x00},       {709, 0xA0, 0x6B},
                                              {709, 0xB0, 0x21}, {1418708, 0xB0, 0x01}, {2127352, 0x20, 0x40}};
    EXPECT_EQ(chip.writes, expected);  // frame 3000's write is past the end
    ASSERT_EQ(stream.size(), sample_of_frame(3000, 49716));
    for (size_t i = 0; i < stream.size(); i += 997) ASSERT_EQ(stream[i], int16_t(i)) << "a gap or repeat at " << i;
}

TEST(SoundRender, AStoppingSinkEndsTheRender) {
    PositionChip chip;
    int calls = 0;
    EXPECT_FALSE(render_opl_writes(chip, {}, 1000, 44100, [&](const int16_t*, size_t) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
}

// The step the WAV, the live stream and the page share, driven as the live
// stream drives it: an offset, blocks of any size, writes that come late.
struct StepQueue {
    std::deque<OplFrameWrite> writes;
    bool empty() const { return writes.empty(); }
    const OplFrameWrite& front() const { return writes.front(); }
    void pop() { writes.pop_front(); }
};
struct StepChip {
    uint64_t position = 0;
    std::vector<uint64_t> write_samples;
    void write(uint8_t, uint8_t) { write_samples.push_back(position); }
    bool render(size_t samples) {
        position += samples;
        return true;
    }
};

TEST(SoundRender, TheSharedStepPlacesWritesAlikeInBlocksOfAnySize) {
    // Frames 1 and 2 begin at samples 629 and 1258 of 44100 Hz; the offset
    // moves them by 100. Block sizes that end right on those samples too.
    const std::vector<uint64_t> expected = {100, 729, 729, 1358};
    for (size_t block : {size_t(1), size_t(7), size_t(729), size_t(1000), size_t(5000)}) {
        StepQueue queue{{{0, 1, 0}, {1, 2, 0}, {1, 3, 0}, {2, 4, 0}}};
        StepChip chip;
        LateWrites late;
        uint64_t position = 0;
        while (position < 5000) {
            ASSERT_TRUE(render_with_writes(queue, chip, 44100, 100, position, position + block, late));
            ASSERT_EQ(chip.position, position);
        }
        EXPECT_EQ(chip.write_samples, expected) << "blocks of " << block;
        EXPECT_EQ(late.count, 0u);
    }
}

TEST(SoundRender, TheSharedStepPlaysALateWriteAtOnceAndCountsIt) {
    StepQueue queue;
    StepChip chip;
    LateWrites late;
    uint64_t position = 0;
    ASSERT_TRUE(render_with_writes(queue, chip, 44100, 0, position, 1000, late));
    queue.writes = {{1, 1, 0}, {1, 2, 0}, {2, 3, 0}};  // frame 1 began at 629
    ASSERT_TRUE(render_with_writes(queue, chip, 44100, 0, position, 2000, late));
    EXPECT_EQ(chip.write_samples, (std::vector<uint64_t>{1000, 1000, 1258}));
    EXPECT_EQ(late.count, 2u);
    EXPECT_EQ(late.worst_samples, 371);
    EXPECT_EQ(position, 2000u);
}

}  // namespace
}  // namespace mirax
