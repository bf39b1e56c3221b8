// The card's DC-blocking output stage: flat where the music is, no DC
// left behind, and no wrap-around where a swing exceeds 16 bits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sound/dc_blocker.h"

namespace mirax {
namespace {

// A sine of `amplitude` at `freq_hz`, the 16-bit samples a chip would give.
std::vector<int16_t> tone(double freq_hz, uint32_t rate_hz, double seconds, double amplitude) {
    std::vector<int16_t> samples(size_t(seconds * rate_hz));
    for (size_t n = 0; n < samples.size(); ++n) {
        samples[n] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * freq_hz * double(n) / rate_hz)));
    }
    return samples;
}

double rms(const std::vector<int16_t>& samples, size_t from) {
    double sum = 0;
    for (size_t n = from; n < samples.size(); ++n) sum += double(samples[n]) * samples[n];
    return std::sqrt(sum / double(samples.size() - from));
}

TEST(SoundOutputStage, FlatWithinATenthOfADecibelFrom20HzUpAndBlocksTheCornerAndBelow) {
    struct Case {
        uint32_t rate_hz;
        double freq_hz;
        double min_db;
        double max_db;
    };
    const Case cases[] = {
        // Where the music is: within 0.1 dB, at every rate the programs offer.
        {48000, 20, -0.1, 0.1},
        {48000, 50, -0.1, 0.1},
        {48000, 1000, -0.1, 0.1},
        {48000, 20000, -0.1, 0.1},
        {49716, 20, -0.1, 0.1},
        {44100, 20, -0.1, 0.1},
        {4000, 20, -0.1, 0.1},
        {4000, 1900, -0.1, 0.1},
        {192000, 20, -0.1, 0.1},
        // The coupling's corner is a few hertz: 3 dB down there, more below.
        {48000, 2, -3.5, -2.5},
        {48000, 0.5, -13, -11.5},
    };
    for (const Case& c : cases) {
        // One second to settle (over ten time constants), then two seconds,
        // a whole number of periods of every tone here, measured.
        std::vector<int16_t> in = tone(c.freq_hz, c.rate_hz, 3, 16000);
        std::vector<int16_t> out = in;
        DcBlocker stage(c.rate_hz);
        stage.process(out.data(), out.size());
        double gain_db = 20 * std::log10(rms(out, c.rate_hz) / rms(in, c.rate_hz));
        EXPECT_GE(gain_db, c.min_db) << c.freq_hz << " Hz at " << c.rate_hz << " Hz";
        EXPECT_LE(gain_db, c.max_db) << c.freq_hz << " Hz at " << c.rate_hz << " Hz";
    }
}

TEST(SoundOutputStage, AStepDecaysToExactlyZeroWithinASecondForEitherSign) {
    const uint32_t rate_hz = 49716;
    for (int16_t level : {int16_t(1361), int16_t(-1361), int16_t(32767), int16_t(-32768), int16_t(1), int16_t(-1)}) {
        DcBlocker stage(rate_hz);
        EXPECT_EQ(stage.step(level), level) << "a step passes at once";
        int16_t y = level;
        for (uint32_t n = 1; n < rate_hz; ++n) {
            int16_t next = stage.step(level);
            // It decays without overshoot: never changes sign, never grows.
            ASSERT_LE(std::abs(next), std::abs(y)) << level << " at sample " << n;
            ASSERT_GE(next * level, 0) << level << " at sample " << n;
            y = next;
        }
        // Ten seconds on, rounding has left no residue or limit cycle.
        for (uint32_t n = 0; n < 10 * rate_hz; ++n)
            ASSERT_EQ(stage.step(level), 0) << level << " at second " << n / rate_hz;
    }
}

TEST(SoundOutputStage, ASwingBeyondSixteenBitsSaturatesInsteadOfWrapping) {
    const uint32_t rate_hz = 48000;
    DcBlocker stage(rate_hz);
    for (uint32_t n = 0; n < 2 * rate_hz; ++n) stage.step(32767);
    // Full scale down after full-scale DC is a swing of 65535: it clips.
    EXPECT_EQ(stage.step(-32768), -32768);
    EXPECT_EQ(stage.step(-32768), -32768);
    // The stage itself kept the true value and recovers as a capacitor would.
    for (uint32_t n = 0; n < rate_hz; ++n) stage.step(-32768);
    EXPECT_GT(stage.step(-32768), -100);
}

}  // namespace
}  // namespace mirax
