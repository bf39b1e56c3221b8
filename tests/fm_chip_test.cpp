// The FM chip set-up: register writes, their order and their port pattern.
#include <gtest/gtest.h>

#include <vector>

#include "intro/music/fm_chip.h"
#include "opl_log.h"

namespace mirax {
namespace {

// Runs fm_reset on a fresh Pc, with the log attached beforehand so that it catches the first
// write. Each call is independent of the caller's own Pc.
std::vector<OplWrite> reset_writes() {
    Pc pc;
    OplLog log;
    pc.set_observer(&log);
    fm_reset(pc);
    return log.writes;
}

// Copies count writes starting at index from. Nothing is bounds-checked, so from + count must not
// exceed w.size().
std::vector<OplWrite> slice(const std::vector<OplWrite>& w, size_t from, size_t count) {
    return std::vector<OplWrite>(w.begin() + from, w.begin() + from + count);
}

TEST(FmReset, WritesChipSetupThenEachChannelsInstrumentAndKeyOff) {
    const std::vector<OplWrite> w = reset_writes();
    // 3 chip-wide writes, then 13 for each of channels 0 to 7: 3 + 8 * 13 = 107.
    ASSERT_EQ(w.size(), 107u);
    const std::vector<OplWrite> start = {
        {0x01, 0x20}, {0x08, 0x00}, {0xBD, 0x00}, {0x20, 0x40}, {0x23, 0x45}, {0x40, 0x80},
        {0x43, 0x01}, {0x60, 0x82}, {0x63, 0xF4}, {0x80, 0xF0}, {0x83, 0x1A}, {0xE0, 0x03},
        {0xE3, 0x01}, {0xC0, 0x04}, {0xA0, 0x00}, {0xB0, 0x00}, {0x21, 0x41}, {0x24, 0xC2},
    };
    EXPECT_EQ(slice(w, 0, start.size()), start);
    const std::vector<OplWrite> channel7 = {
        {0x31, 0x41}, {0x34, 0xC2}, {0x51, 0x06}, {0x54, 0x04}, {0x71, 0x23}, {0x74, 0xF2}, {0x91, 0xF0},
        {0x94, 0xF0}, {0xF1, 0x01}, {0xF4, 0x00}, {0xC7, 0x04}, {0xA7, 0x00}, {0xB7, 0x00},
    };
    EXPECT_EQ(slice(w, 107 - 13, 13), channel7);
}

// Operator offsets are not contiguous: channel 3's pair sits at 8 and 0x0B, giving 0x28 and 0x2B,
// while the per-channel registers still add 3, as in 0xC3.
TEST(FmReset, ChannelThreeUsesOperatorOffsetEight) {
    const std::vector<OplWrite> w = reset_writes();
    const std::vector<OplWrite> channel3 = {
        {0x28, 0x0F}, {0x2B, 0x00}, {0x48, 0x00}, {0x4B, 0x07}, {0x68, 0xF3}, {0x6B, 0xE5}, {0x88, 0xF0},
        {0x8B, 0xF0}, {0xE8, 0x00}, {0xEB, 0x03}, {0xC3, 0x0A}, {0xA3, 0x00}, {0xB3, 0x00},
    };
    EXPECT_EQ(slice(w, 3 + 3 * 13, 13), channel3);
}

TEST(FmReset, LeavesChannelEightAlone) {
    for (const OplWrite& write : reset_writes()) {
        // Channel 8's operators are at offsets 0x12 and 0x15; its own registers end in 8.
        for (uint8_t reg : {0x32, 0x35, 0x52, 0x55, 0x72, 0x75, 0x92, 0x95, 0xF2, 0xF5, 0xA8, 0xB8, 0xC8}) {
            EXPECT_NE(write.reg, reg);
        }
    }
}

TEST(FmWrite, EveryWriteIsIndexSevenReadsDataThirtyReads) {
    PcConfig config;
    config.trace_ports = true;
    Pc pc(config);
    fm_reset(pc);
    const std::vector<PortAccess>& trace = pc.port_trace();
    // 39 accesses a write: index, 7 reads, data, 30 reads. The exact total also rules out any
    // other port access during the reset.
    ASSERT_EQ(trace.size(), 107u * 39);
    // Expected values come from a second run on another Pc, which leaves this trace untouched.
    const std::vector<OplWrite> w = reset_writes();
    for (size_t k = 0; k < 107; ++k) {
        const PortAccess* a = &trace[k * 39];
        ASSERT_TRUE(a[0].write && a[0].port == 0x388 && a[0].value == w[k].reg) << "write " << k;
        for (int i = 1; i <= 7; ++i) ASSERT_TRUE(!a[i].write && a[i].port == 0x388) << "write " << k;
        ASSERT_TRUE(a[8].write && a[8].port == 0x389 && a[8].value == w[k].value) << "write " << k;
        for (int i = 9; i < 39; ++i) ASSERT_TRUE(!a[i].write && a[i].port == 0x389) << "write " << k;
    }
}

TEST(SetFrequency, WritesLowByteThenKeyAndBlock) {
    Pc pc;
    OplLog log;
    pc.set_observer(&log);
    // 0x3D81 splits into 0x81 for 0xA5 and 0x3D for 0xB5; 0x3D holds key-on (0x20), block 7 and
    // the top F-number bits, 1.
    set_frequency(pc, 5, 0x3D81);
    set_frequency(pc, 2, 0x0000);
    EXPECT_EQ(log.writes, (std::vector<OplWrite>{{0xA5, 0x81}, {0xB5, 0x3D}, {0xA2, 0x00}, {0xB2, 0x00}}));
}

}  // namespace
}  // namespace mirax
