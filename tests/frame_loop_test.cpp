// The frame loop: what each frame does at the ports, in which order, and
// which keyboard bytes end the loop.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "intro/core/services.h"
#include "intro/intro.h"
#include "pc/virtual_pc.h"

namespace mirax {
namespace {

// Sends scripted keyboard bytes so that frame n's key check sees them, and
// keeps the palette buffer as each frame left it (index 0: the scene).
class FrameScript : public PcObserver {
public:
    FrameScript(const Intro& intro, std::map<uint32_t, std::vector<uint8_t>> keys)
        : intro_(intro), keys_(std::move(keys)) {}

    void on_retrace(Pc& pc, uint32_t frames_done) override {
        palettes.push_back(intro_.palette);
        auto it = keys_.find(frames_done + 1);
        if (it != keys_.end()) {
            for (uint8_t byte : it->second) pc.key_byte(byte);
        }
        // A loop that ignores Esc must still end the test.
        if (frames_done + 1 >= SAFETY_FRAME) pc.key_byte(ESC_MAKE_CODE);
    }

    static constexpr uint32_t SAFETY_FRAME = 40;
    std::vector<PaletteBuffer> palettes;

private:
    const Intro& intro_;
    std::map<uint32_t, std::vector<uint8_t>> keys_;
};

TEST(FrameLoop, EachFrameWaitsUploadsColours0To84AndChecksTheKeyLast) {
    PcConfig config;
    config.trace_ports = true;
    Pc pc(config);
    auto intro = std::make_unique<Intro>();
    FrameScript script(*intro, {{3, {ESC_MAKE_CODE}}});
    pc.set_observer(&script);
    ASSERT_EQ(intro_main(pc, *intro), 0);
    ASSERT_EQ(pc.frames_done(), 3u);

    const std::vector<PortAccess>& trace = pc.port_trace();
    size_t i = 0;
    while (i < trace.size() && trace[i].port != INPUT_STATUS_PORT) ++i;
    ASSERT_LT(i, trace.size()) << "no retrace wait";
    for (uint32_t frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // The retrace wait: polls until bit 3 has been seen set, then clear.
        bool seen_retrace = false;
        while (i < trace.size() && trace[i].port == INPUT_STATUS_PORT && !trace[i].write) {
            bool retrace = (trace[i].value & VERTICAL_RETRACE_BIT) != 0;
            ++i;
            if (seen_retrace && !retrace) break;
            seen_retrace = seen_retrace || retrace;
        }
        ASSERT_TRUE(seen_retrace);
        // One index write, then colours 0..84 of the buffer as the last frame
        // (or the scene) left it.
        ASSERT_LT(i + 256, trace.size());
        EXPECT_TRUE(trace[i].write && trace[i].port == DAC_WRITE_INDEX_PORT && trace[i].value == 0);
        ++i;
        const PaletteBuffer& sent = script.palettes[frame - 1];
        for (int b = 0; b < 255; ++b, ++i) {
            ASSERT_TRUE(trace[i].write && trace[i].port == DAC_DATA_PORT) << "byte " << b;
            ASSERT_EQ(trace[i].value, sent.bytes[b]) << "byte " << b;
        }
        EXPECT_FALSE(trace[i].write && trace[i].port == DAC_DATA_PORT) << "more than 255 bytes sent";
        // The rest of the frame: no more retrace polls or DAC writes, and
        // the keyboard read closes it.
        while (i < trace.size() && !(trace[i].port == KEYBOARD_DATA_PORT && !trace[i].write)) {
            EXPECT_NE(trace[i].port, INPUT_STATUS_PORT) << "access " << i;
            EXPECT_NE(trace[i].port, DAC_WRITE_INDEX_PORT) << "access " << i;
            EXPECT_NE(trace[i].port, DAC_DATA_PORT) << "access " << i;
            ++i;
        }
        ASSERT_LT(i, trace.size()) << "no keyboard check";
        ++i;
    }
    // After the third frame's check the shutdown opens the interrupt lines.
    ASSERT_LT(i, trace.size());
    EXPECT_TRUE(trace[i].write && trace[i].port == IRQ_MASK_PORT && trace[i].value == IRQ_MASK_ALL_OPEN);
}

struct EscCase {
    const char* name;
    bool esc_before_start;
    std::map<uint32_t, std::vector<uint8_t>> keys;  // frame -> bytes sent before its check
    uint32_t last_frame;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const EscCase& c, std::ostream* os) { *os << c.name; }

class EscRule : public ::testing::TestWithParam<EscCase> {};

TEST_P(EscRule, OnlyTheMakeCodeInThePortEndsTheLoop) {
    const EscCase& c = GetParam();
    Pc pc;
    if (c.esc_before_start) pc.key_byte(ESC_MAKE_CODE);
    auto intro = std::make_unique<Intro>();
    FrameScript script(*intro, c.keys);
    pc.set_observer(&script);
    EXPECT_EQ(intro_main(pc, *intro), 0);
    EXPECT_EQ(pc.frames_done(), c.last_frame);
}

INSTANTIATE_TEST_SUITE_P(
    FrameLoop, EscRule,
    ::testing::Values(
        // The check follows the frame's work, so one frame always runs.
        EscCase{"EscHeldBeforeStart", true, {}, 1},
        EscCase{"EscReleaseIgnored", false, {{1, {0x81}}, {2, {0x81}}, {4, {0x01}}}, 4},
        EscCase{"OtherKeysIgnored", false, {{1, {0x1C}}, {2, {0x39, 0xB9}}, {3, {0x00, 0x02}}, {5, {0x01}}}, 5},
        EscCase{"EscMakeEndsThatFrame", false, {{2, {0x01}}}, 2},
        // The port holds only the last byte: a release or another key that
        // arrives before the check hides the press.
        EscCase{"PressThenReleaseBeforeCheck", false, {{2, {0x01, 0x81}}, {6, {0x01}}}, 6},
        EscCase{"PressThenOtherKeyBeforeCheck", false, {{2, {0x01, 0x1E}}, {3, {0x9E}}, {7, {0x01}}}, 7}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirax
