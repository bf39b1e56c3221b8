// The page melt on a picture of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "intro/effects/page_melt.h"
#include "intro/effects/scene.h"
#include "tests/shadow_frame_machine.h"
#include "test_support.h"

namespace mirax {
namespace {

// Runs melt steps until the counter reaches `counter`.
void melt_until(PageMelt& melt, ShadowFrameMachine& bench, int16_t counter) {
    while (melt.melt_counter < counter) melt_step(bench.pc, melt, bench.canvas);
}

// At counter c the melt sweeps the six rows c - 16 to c - 11, within columns 2 to 317. The checks
// sit on both sides of each edge of that band.
TEST(PageMelt, HoldsSweepsRowsFortyEightToOneFortySixAndEnds) {
    ShadowFrameMachine bench;
    for (uint16_t y = 0; y < 200; ++y)
        for (uint16_t x = 0; x < 320; ++x) bench.put(x, y, 66);
    PageMelt melt;
    start_melt(melt);
    EXPECT_EQ(melt.melt_flag, 1);
    melt_until(melt, bench, 63);
    for (uint32_t i = 0; i < SCREEN_BYTES; ++i) ASSERT_EQ(bench.shadow()[i], 66) << "hold, offset " << i;

    melt_step(bench.pc, melt, bench.canvas);  // counter 64: rows 48..53
    EXPECT_EQ(bench.shadow_at(2, 48), 67);
    EXPECT_EQ(bench.shadow_at(317, 53), 67);
    EXPECT_EQ(bench.shadow_at(2, 47), 66);
    EXPECT_EQ(bench.shadow_at(2, 54), 66);
    EXPECT_EQ(bench.shadow_at(1, 50), 66);
    EXPECT_EQ(bench.shadow_at(318, 50), 66);

    // The last counter that draws: its band is rows 141 to 146, so the lower rows get fewer
    // passes.
    melt_until(melt, bench, 157);
    EXPECT_EQ(melt.melt_flag, 1);
    uint8_t before_end[SCREEN_BYTES];
    for (uint32_t i = 0; i < SCREEN_BYTES; ++i) before_end[i] = bench.shadow()[i];
    melt_step(bench.pc, melt, bench.canvas);  // counter 158: ends, draws nothing
    EXPECT_EQ(melt.melt_flag, 0);
    EXPECT_EQ(melt.melt_counter, 158);
    for (uint32_t i = 0; i < SCREEN_BYTES; ++i) ASSERT_EQ(bench.shadow()[i], before_end[i]) << i;

    // Passes per row: 1..5 on rows 48..52, six on 53..141, 5..1 on 142..146.
    for (uint16_t y = 0; y < 200; ++y) {
        int passes = 0;
        // A row is swept once per band that covers it. Row 50 is met at counters 64, 65 and 66,
        // and min(6, 3, 97) gives the same 3.
        if (y >= 48 && y <= 146) passes = std::min({6, y - 47, 147 - y});
        for (uint16_t x : {uint16_t(0), uint16_t(1), uint16_t(2), uint16_t(9), uint16_t(160), uint16_t(317),
                           uint16_t(318), uint16_t(319)}) {
            const bool swept = x >= 2 && x <= 317 && passes > 0;
            // Each pass adds 1, so four passes take 66 to 70. The fifth turns 70 into the grid
            // colour, which the sixth must leave alone.
            const uint8_t expected = !swept ? 66 : passes >= 5 ? grid_colour(x, y) : static_cast<uint8_t>(66 + passes);
            EXPECT_EQ(bench.shadow_at(x, y), expected) << "(" << x << ", " << y << ")";
            EXPECT_EQ(bench.screen_at(x, y), expected) << "(" << x << ", " << y << ")";
        }
    }
    // Literal colours pin down grid_colour itself, which the loop above takes as given.
    EXPECT_EQ(bench.shadow_at(2, 53), 3);
    EXPECT_EQ(bench.shadow_at(9, 60), 58);
}

TEST(PageMelt, OnePassStepsTheTextRampAndLeavesEverythingElse) {
    struct Case {
        uint8_t before;
        // An int, so that -1 stays distinct from 255, which is also a tested colour.
        int after;  // -1: the grid colour
    };
    // Pairs around each boundary: 65 stays but 66 steps, 70 leaves the ramp but 71 steps, 127
    // steps but 128 stays.
    const Case cases[] = {{66, 67}, {69, 70}, {70, -1}, {71, 72}, {127, 128}, {0, 0},
                          {1, 1},   {37, 37}, {64, 64}, {65, 65}, {128, 128}, {255, 255}};
    ShadowFrameMachine bench;
    const uint16_t y = 100;
    uint16_t x = 20;
    for (const Case& c : cases) {
        bench.put(x, y, c.before);
        // The screen differs where the lens would lie; the melt must read
        // the ShadowFrame and write only the pixels it changes.
        screen_pixel(bench.pc, static_cast<uint16_t>(y * SCREEN_WIDTH + x), 250);
        x += 11;
    }
    PageMelt melt;
    start_melt(melt);
    // Counter 111 covers rows 95 to 100. One step more would sweep row 100 a second time and spoil
    // the single-pass expectations.
    melt_until(melt, bench, static_cast<int16_t>(y + 11));  // the first band over row 100
    x = 20;
    for (const Case& c : cases) {
        const int expected = c.after < 0 ? grid_colour(x, y) : c.after;
        EXPECT_EQ(bench.shadow_at(x, y), expected) << int(c.before);
        // An unchanged pixel must still show 250, which proves that the melt did not write it to
        // the screen.
        EXPECT_EQ(bench.screen_at(x, y), c.after == c.before ? 250 : expected) << int(c.before);
        x += 11;
    }
}

// Runs the whole intro and compares the ShadowFrame after each melt of the
// shipped text with the picture build_scene left before the first frame.
class MeltWatch : public PcObserver {
public:
    explicit MeltWatch(const Intro& intro) : intro_(intro) {}
    void on_retrace(Pc& pc, uint32_t frames_done) override {
        // Looked up at every retrace, because the watch is built before intro_main runs.
        const uint8_t* shadow = pc.segment_memory(intro_.canvas.shadow_segment);
        if (frames_done == 0) scene.assign(shadow, shadow + SCREEN_BYTES);
        // A melt has ended when the flag was 1 at the previous retrace and is 0 now, so
        // was_melting is updated only after this test.
        if (was_melting && intro_.melt.melt_flag == 0) {
            ++melts;
            if (std::memcmp(shadow, scene.data(), SCREEN_BYTES) != 0) failed_melts.push_back(melts);
        }
        was_melting = intro_.melt.melt_flag == 1;
        // The frame limit ends the run even if eight melts never come; the count check in the test
        // then fails.
        if (melts == 8 || frames_done > 8000) pc.key_byte(ESC_MAKE_CODE);
    }
    std::vector<uint8_t> scene;
    int melts = 0;
    std::vector<int> failed_melts;

private:
    // Held by reference, so the Intro must outlive the watch.
    const Intro& intro_;
    bool was_melting = false;
};

TEST(PageMelt, EveryMeltOfTheShippedTextRestoresTheScene) {
    Pc pc;
    auto intro = std::make_unique<Intro>();
    MeltWatch watch(*intro);
    pc.set_observer(&watch);
    intro_main(pc, *intro);
    EXPECT_EQ(watch.melts, 8);
    // The message is evaluated only on failure, so front() is never called on an empty vector.
    EXPECT_TRUE(watch.failed_melts.empty()) << "first differing melt: " << watch.failed_melts.front();
}

}  // namespace
}  // namespace mirax
