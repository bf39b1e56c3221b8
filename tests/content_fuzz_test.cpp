// Short deterministic runs of the content fuzzers' checks: fixed inputs
// that sit on the edges of the formats, then pseudo-random ones from a fixed
// seed. The long runs are tools/fuzz/run-content-fuzz.sh.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "intro/assets/tune.h"
#include "tools/fuzz/track_harness.h"

namespace mirax {
namespace {

// xorshift32: the same inputs on every machine.
struct Random {
    uint32_t state;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    std::vector<uint8_t> bytes(size_t max_size) {
        std::vector<uint8_t> out(next() % (max_size + 1));
        for (uint8_t& b : out) b = static_cast<uint8_t>(next());
        return out;
    }
};

TEST(TrackFuzz, EdgeInputsPlayInsideTheirTracks) {
    const std::vector<std::vector<uint8_t>> inputs = {
        {},                                  // eight empty tracks
        {0x80},                              // a length with no note
        {0xFF, 0x00, 0x80, 0x80, 0x00},      // lengths followed by length or end
        {0x0D, 0x0E, 0x0F, 0x7F, 0x7D},      // note indexes outside the table
        {0x81, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x81, 0x7F},  // more than eight tracks
        std::vector<uint8_t>(3000, 0xFF),    // one long track of maximal lengths
        std::vector<uint8_t>(TUNE, TUNE + TUNE_BYTES),  // the shipped tune
    };
    auto pc = std::make_unique<Pc>();
    for (size_t i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(fuzz::play_random_tune(*pc, inputs[i].data(), inputs[i].size(), 4096), "") << "input " << i;
}

TEST(TrackFuzz, PseudoRandomTunesPlayInsideTheirTracks) {
    auto pc = std::make_unique<Pc>();
    Random random{0x6D697261};
    for (int i = 0; i < 1000; ++i) {
        const std::vector<uint8_t> input = random.bytes(160);
        ASSERT_EQ(fuzz::play_random_tune(*pc, input.data(), input.size(), 512), "") << "input " << i;
    }
}

}  // namespace
}  // namespace mirax
