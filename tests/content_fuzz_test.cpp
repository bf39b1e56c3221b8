// Short deterministic runs of the content fuzzers' checks: fixed inputs
// that sit on the edges of the formats, then pseudo-random ones from a fixed
// seed. The long runs are tools/fuzz/run-content-fuzz.sh.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "intro/assets/ad_text.h"
#include "intro/assets/tune.h"
#include "tools/fuzz/text_harness.h"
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
        {},                                                                  // eight empty tracks
        {0x80},                                                              // a length with no note
        {0xFF, 0x00, 0x80, 0x80, 0x00},                                      // lengths followed by length or end
        {0x0D, 0x0E, 0x0F, 0x7F, 0x7D},                                      // note indexes outside the table
        {0x81, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x81, 0x7F},  // more than eight tracks
        std::vector<uint8_t>(3000, 0xFF),                                    // one long track of maximal lengths
        std::vector<uint8_t>(TUNE, TUNE + TUNE_BYTES),                       // the shipped tune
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

TEST(TextFuzz, EdgeBlocksWriteOnlyInsideThePictures) {
    std::vector<uint8_t> all_codes;
    for (int b = 1; b < 256; ++b) all_codes.push_back(static_cast<uint8_t>(b));
    std::vector<uint8_t> x_extremes = {LINE_BREAK, 0x80, 'M', 'M', 'M', LINE_BREAK, 0x7F};
    x_extremes.insert(x_extremes.end(), 50, 'W');
    std::vector<uint8_t> far_below(400, LINE_BREAK);  // every other one an x-start
    far_below.insert(far_below.end(), 50, 'W');
    std::vector<uint8_t> pen_wraps(5000, SKIP_CELL);  // pen_x past 32767
    pen_wraps.insert(pen_wraps.end(), 20, 'M');
    const std::vector<std::vector<uint8_t>> inputs = {
        {},            // an empty page
        {LINE_BREAK},  // its x-start is the closing END_OF_PAGE
        x_extremes,    // x-starts -128 and 127, lines past column 319
        {LINE_BREAK, 0x00, 'A', END_OF_PAGE, END_OF_PAGE, END_OF_PAGE, LINE_BREAK, 0x05, 'Z'},  // empty pages
        all_codes,  // every byte value, END_OF_TEXT aside
        far_below,  // offsets that wrap past 65535
        pen_wraps,
        std::vector<uint8_t>(AD_TEXT + 1, AD_TEXT + AD_TEXT_BYTES),  // the shipped text, framed twice
    };
    auto bench = std::make_unique<fuzz::TextBench>();
    for (size_t i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(fuzz::type_random_text(*bench, inputs[i].data(), inputs[i].size(), 200000), "") << "input " << i;
}

TEST(TextFuzz, PseudoRandomBlocksWriteOnlyInsideThePictures) {
    // Control bytes and the extreme x-starts far more often than by chance.
    const uint8_t common[] = {LINE_BREAK, LINE_BREAK, SKIP_CELL, END_OF_PAGE, 0x80, 0x7F, 0xFF, 'M'};
    auto bench = std::make_unique<fuzz::TextBench>();
    Random random{0x74657874};
    for (int i = 0; i < 150; ++i) {
        std::vector<uint8_t> input = random.bytes(200);
        for (uint8_t& b : input) {
            const uint32_t pick = random.next() % 16;
            if (pick < sizeof common) b = common[pick];
        }
        ASSERT_EQ(fuzz::type_random_text(*bench, input.data(), input.size(), 200000), "") << "input " << i;
    }
}

}  // namespace
}  // namespace mirax
