// The live sound's latency: a device buffer after the lead without a sound
// server's readings, and the mean of the server's readings once they have
// stopped falling (a server that took more at the start than it keeps).
#include <gtest/gtest.h>

#include "apps/player/picture_delay.h"
#include "sound/stream_latency.h"

namespace mirax {
namespace {

constexpr uint32_t RATE_HZ = 48000;
constexpr uint32_t BUFFER_SAMPLES = 4096;      // 85.33 ms
constexpr uint32_t LEAD_SAMPLES = 4096 + 144;  // 88.33 ms
constexpr double LEAD_MS = 1000.0 * LEAD_SAMPLES / RATE_HZ;
constexpr uint64_t MS_NS = 1'000'000;

// A server's figure after its start: it plays out `drain_ms` that it took
// first, falling at the clock's pace, and then holds `steady_ms` with its
// sink's sawtooth of `saw_ms` (period 10 ms) on top.
int64_t server_us(uint64_t at_ms_x10, double drain_ms, double steady_ms, double saw_ms) {
    const double at_ms = double(at_ms_x10) / 10.0;
    const double saw = saw_ms * (double(at_ms_x10 % 100) / 100.0);
    return int64_t(1000.0 * (steady_ms + saw + (at_ms < drain_ms ? drain_ms - at_ms : 0.0)));
}

TEST(StreamLatency, WithoutSettledReadingsTheDeviceBufferFollowsTheLead) {
    StreamLatency none(RATE_HZ, BUFFER_SAMPLES, LEAD_SAMPLES);
    EXPECT_FALSE(none.settled());
    EXPECT_DOUBLE_EQ(none.server_ms(), 0.0);
    EXPECT_NEAR(none.ms(), 173.67, 0.01);
    EXPECT_EQ(PictureDelay::frames_for(none.ms()), 12u);
    // Too few readings in each half, or not two halves' worth: not settled.
    StreamLatency sparse(RATE_HZ, BUFFER_SAMPLES, LEAD_SAMPLES);
    for (uint64_t at_ms = 0; at_ms <= 2000; at_ms += 25) sparse.add_reading(at_ms * MS_NS, 60'000);
    StreamLatency short_run(RATE_HZ, BUFFER_SAMPLES, LEAD_SAMPLES);
    for (uint64_t at_ms = 0; at_ms < 2 * StreamLatency::SETTLE_HALF_MS; ++at_ms)
        short_run.add_reading(at_ms * MS_NS, 60'000);
    for (const StreamLatency* latency : {&sparse, &short_run}) {
        EXPECT_FALSE(latency->settled());
        EXPECT_NEAR(latency->ms(), 173.67, 0.01);
    }
    // No device: no latency, and the picture is not held back.
    StreamLatency silent(0, 0, 0);
    silent.add_reading(0, 60'000);
    EXPECT_DOUBLE_EQ(silent.ms(), 0.0);
}

TEST(StreamLatency, ReadingsCountOnceTheyStopFallingAndTheirMeanStays) {
    struct Case {
        double drain_ms;
        double steady_ms;
        double saw_ms;
        uint32_t frames;  // the picture's delay for the lead and steady_ms
    } cases[] = {
        {0, 57.7, 0, 10},     // steady from the start
        {870, 62.7, 22, 11},  // a null sink's second start
        {1870, 47.7, 10, 10},
        {400, 0.5, 2, 6},  // a server that holds almost nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drain_ms);
        StreamLatency latency(RATE_HZ, BUFFER_SAMPLES, LEAD_SAMPLES);
        uint64_t settled_at_ms_x10 = 0;
        // Readings at uneven intervals, as the player takes them.
        const uint64_t intervals_ms_x10[] = {53, 73, 113, 133, 173};
        for (uint64_t at = 0, n = 0; at < 40000 && !latency.settled(); at += intervals_ms_x10[n++ % 5]) {
            latency.add_reading(at * MS_NS / 10, server_us(at, c.drain_ms, c.steady_ms, c.saw_ms));
            settled_at_ms_x10 = at;
        }
        ASSERT_TRUE(latency.settled());
        // Not before two halves of steady readings, and soon after them.
        const double settled_ms = double(settled_at_ms_x10) / 10.0;
        EXPECT_GE(settled_ms, c.drain_ms + StreamLatency::SETTLE_HALF_MS);
        EXPECT_LE(settled_ms, c.drain_ms + 2.5 * StreamLatency::SETTLE_HALF_MS);
        // The sawtooth evens out to its middle; the last of the fall may
        // lie in the older half, by half the step the halves may differ.
        const double mean_ms = c.steady_ms + c.saw_ms / 2;
        const double within_ms = StreamLatency::SETTLE_STEP_MS / 2 + 0.5;
        EXPECT_NEAR(latency.server_ms(), mean_ms, within_ms);
        EXPECT_NEAR(latency.ms(), LEAD_MS + mean_ms, within_ms);
        EXPECT_EQ(PictureDelay::frames_for(latency.ms()), c.frames);
        // Once chosen, later readings move nothing.
        const double chosen_ms = latency.ms();
        for (uint64_t at = settled_at_ms_x10 + 107; at < settled_at_ms_x10 + 30000; at += 107)
            latency.add_reading(at * MS_NS / 10, 500'000);
        EXPECT_DOUBLE_EQ(latency.ms(), chosen_ms);
    }
}

}  // namespace
}  // namespace mirax
