// The live schedule against a simulated audio device whose crystal runs
// off the frame clock, with callbacks that come late by random amounts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sound/live_schedule.h"

namespace mirax {
namespace {

// Notes the stream position of every write; each write's value is its
// sequence number, so reordering shows.
class StreamChip : public OplChip {
public:
    void write(uint8_t, uint8_t value) override {
        if (value != uint8_t(next_value)) out_of_order = true;
        ++next_value;
        positions.push_back(position);
    }
    void render(int16_t*, size_t samples) override { position += samples; }
    uint64_t position = 0;
    uint32_t next_value = 0;
    bool out_of_order = false;
    std::vector<uint64_t> positions;
};

struct DeviceCase {
    const char* name;
    double drift_ppm;      // how much faster the device consumes than nominal
    double max_jitter_ms;  // each callback comes up to this much late
    double max_spread_ms;  // how far the delay may wander once settled
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class LiveScheduleOnADevice : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(LiveScheduleOnADevice, WritesStayAtAFixedShortDelayBehindTheirFramesForAnHour) {
    const uint32_t rate = 48000;
    const uint32_t buffer = 512;
    const uint32_t lead = buffer + rate * 3 / 1000;
    const double work_s = 0.0005;  // the intro makes a frame's writes this long after it is due
    const double device_rate = rate * (1 + GetParam().drift_ppm * 1e-6);
    const double frame_s = 800.0 * 449.0 / 25175000.0;
    const double run_s = 3600;

    LiveSchedule schedule(rate, lead);
    StreamChip chip;
    std::vector<int16_t> out(buffer);
    uint32_t next_frame = 0;
    uint32_t seed = 12345;
    for (uint64_t k = 0;; ++k) {
        seed = seed * 1103515245u + 12345u;
        double jitter_s = GetParam().max_jitter_ms * 1e-3 * double(seed >> 16) / 65536.0;
        double now_s = double(k) * buffer / device_rate + jitter_s;
        if (now_s > run_s) break;
        // One write per frame, pushed once the intro has run the frame.
        while (next_frame * frame_s + work_s <= now_s) {
            schedule.push({next_frame, 0xB0, uint8_t(next_frame)});
            ++next_frame;
        }
        schedule.fill(chip, out.data(), buffer, int64_t(now_s * rate));
        ASSERT_EQ(schedule.position(), (k + 1) * buffer) << "the stream has a gap";
    }
    EXPECT_FALSE(chip.out_of_order);
    ASSERT_GT(chip.positions.size(), 250000u);

    // The delay from a frame's time to the moment the device plays its
    // write, after the first 10 seconds of settling.
    double least = 1e9;
    double most = -1e9;
    for (size_t f = size_t(10 / frame_s); f < chip.positions.size(); ++f) {
        double heard_s = double(chip.positions[f]) / device_rate;
        double delay_s = heard_s - double(f) * frame_s;
        least = std::min(least, delay_s);
        most = std::max(most, delay_s);
    }
    // Plus one device buffer still queued ahead of the one being written.
    EXPECT_LT(most + buffer / device_rate, 0.050) << "latency";
    EXPECT_GT(least, 0.0);
    EXPECT_LT(most - least, GetParam().max_spread_ms * 1e-3) << "the writes wander against their frames";
}

INSTANTIATE_TEST_SUITE_P(Devices, LiveScheduleOnADevice,
                         ::testing::Values(DeviceCase{"Exact", 0, 0, 0.1}, DeviceCase{"Fast100ppm", 100, 0, 0.2},
                                           DeviceCase{"Slow100ppm", -100, 0, 0.2},
                                           DeviceCase{"Slow300ppmJittery", -300, 4, 2},
                                           DeviceCase{"Fast300ppmJittery", 300, 4, 2},
                                           // SDL's file-writing driver sleeps between buffers and runs this slow here.
                                           DeviceCase{"Slow14PercentJittery", -140000, 2, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LiveSchedule, ClockSamplesAreExactForLongRuns) {
    // A nanosecond counter after 200 days, at 48 kHz.
    const uint64_t ticks = 200ull * 86400 * 1000000000 + 123456789;
    EXPECT_EQ(clock_samples(ticks, 1000000000, 48000), int64_t(200ll * 86400 * 48000 + 5925));
    EXPECT_EQ(clock_samples(999, 1000, 48000), 47952);
}

}  // namespace
}  // namespace mirax
