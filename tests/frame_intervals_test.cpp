// The window's running pacing figures: the intervals' mean, spread and
// extremes, the late and hurried frames, and the frames begun in a second,
// across a stall the schedule restarted after and a burst.
#include <gtest/gtest.h>

#include "apps/player/frame_intervals.h"

namespace mirax {
namespace {

constexpr uint64_t US = 1000000;  // ticks a second: microseconds

TEST(FrameIntervals, IntervalFiguresMatchTheFramesGiven) {
    FrameIntervals frames(US);
    EXPECT_EQ(frames.intervals(), 0u);
    EXPECT_EQ(frames.least_ms(), 0.0);
    // Intervals 14, 14, 30 (late) and 6 ms (hurried): mean 16, spread
    // sqrt(((-2)^2 * 2 + 14^2 + (-10)^2) / 4) = sqrt(76).
    uint64_t at = 5 * US;
    for (uint64_t step : {0, 14000, 14000, 30000, 6000}) frames.frame_began(at += step);
    EXPECT_EQ(frames.frames(), 5u);
    EXPECT_DOUBLE_EQ(frames.seconds(), 0.064);
    EXPECT_DOUBLE_EQ(frames.mean_ms(), 16.0);
    EXPECT_NEAR(frames.stddev_ms(), 8.7178, 1e-4);
    EXPECT_DOUBLE_EQ(frames.least_ms(), 6.0);
    EXPECT_DOUBLE_EQ(frames.most_ms(), 30.0);
    EXPECT_EQ(frames.late(), 1u);
    EXPECT_EQ(frames.hurried(), 1u);
    EXPECT_EQ(frames.most_hurried_in_a_row(), 1u);
    // Late frames each made up by one hurried after it stay one in a row;
    // three made up back to back are three.
    for (uint64_t step : {14000, 22000, 6000, 22000, 6000, 30000, 6000, 6000, 6000, 14000})
        frames.frame_began(at += step);
    EXPECT_EQ(frames.hurried(), 6u);
    EXPECT_EQ(frames.most_hurried_in_a_row(), 3u);
}

TEST(FrameIntervals, FramesASecondSkipTheStallBeforeARestartAndCapABurst) {
    FrameIntervals frames(US);
    uint64_t at = 0;
    auto run = [&](int count, uint64_t step) {
        for (int i = 0; i < count; ++i) frames.frame_began(at += step);
    };
    run(99, 10000);  // 100 Hz, not yet a whole second after the first frame
    EXPECT_EQ(frames.most_in_a_second(), 0u);
    run(200, 10000);
    EXPECT_EQ(frames.fewest_in_a_second(), 100u);
    EXPECT_EQ(frames.most_in_a_second(), 100u);

    // A stop of 10 s, after which the schedule starts again: the seconds
    // counted begin a whole second after it.
    at += 10 * US;
    frames.schedule_restarted();
    run(1, 0);
    run(99, 10000);
    EXPECT_EQ(frames.fewest_in_a_second(), 100u);
    run(100, 12500);  // 80 Hz
    EXPECT_EQ(frames.fewest_in_a_second(), 80u);
    EXPECT_EQ(frames.restarts(), 1u);
    EXPECT_EQ(frames.late(), 1u);

    // Without a restart the missed frames back to back: a burst, counted up
    // to the figures' bound.
    run(500, 0);
    EXPECT_EQ(frames.most_in_a_second(), FrameIntervals::MOST_FRAMES_COUNTED_A_SECOND);
    EXPECT_EQ(frames.hurried(), 500u);
    EXPECT_EQ(frames.most_hurried_in_a_row(), 500u);
}

}  // namespace
}  // namespace mirax
