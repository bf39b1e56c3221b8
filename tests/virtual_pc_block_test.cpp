// The seam's block operations on the virtual PC: each does exactly what the
// single accesses it stands for would do, port by port and byte by byte,
// under the same ownership rules.
#include <gtest/gtest.h>

#include <vector>

#include "tests/shadow_frame_machine.h"
#include "pc/virtual_pc.h"

namespace mirax {
namespace {

PcConfig traced() {
    PcConfig config;
    config.trace_ports = true;
    return config;
}

bool same_trace(const std::vector<PortAccess>& a, const std::vector<PortAccess>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].port != b[i].port || a[i].value != b[i].value || a[i].write != b[i].write) return false;
    }
    return true;
}

TEST(VirtualPcBlocks, PortBlocksMakeTheTrafficOfSingleAccesses) {
    const uint8_t bytes[5] = {0x3F, 0x40, 0x01, 0xFF, 0x20};
    Pc block(traced()), single(traced());
    port_out(block, 0x3C8, 7);
    port_out_block(block, 0x3C9, bytes, 5);
    port_in_repeat(block, 0x388, 7);
    port_in_repeat(block, 0x3DA, 3);  // the retrace toggles with every read
    port_in_repeat(block, 0x389, 0);
    port_out(single, 0x3C8, 7);
    for (uint8_t b : bytes) port_out(single, 0x3C9, b);
    for (int i = 0; i < 7; ++i) port_in(single, 0x388);
    for (int i = 0; i < 3; ++i) port_in(single, 0x3DA);
    EXPECT_TRUE(same_trace(block.port_trace(), single.port_trace()));
    EXPECT_EQ(block.port_trace().size(), 16u);
    EXPECT_EQ(block.dac(), single.dac());
    EXPECT_EQ(block.opl_index_reads(), 7u);
    EXPECT_EQ(block.frames_done(), single.frames_done());
}

// The ShadowFrame with byte k = k mod 251, and the screen.
struct Pictures : ShadowFrameMachine {
    uint16_t source = canvas.shadow_segment;
    Pictures() {
        for (uint32_t k = 0; k < 64000; ++k) pc.write(source, uint16_t(k), uint8_t(k % 251));
    }
    uint8_t screen(uint16_t offset) const { return pc.video_memory()[offset]; }
};

TEST(VirtualPcBlocks, GatherReadsThroughDisplacementsThatWrapAt64K) {
    struct Case {
        uint16_t offset;
        int16_t displacements[3];
        uint16_t sources[3];  // what the three cells must show
        uint64_t strays;
    } cases[] = {
        {100, {0, -100, 320}, {100, 1, 422}, 0},
        {63990, {9, -32768, 5}, {63999, 31223, 63997}, 0},
        // 65530 + 10 wraps to 4; 10 + -20 wraps to 65526, past the block's end.
        {65530, {10, 0, 0}, {4, 65531, 65532}, 2},
        {10, {-20, 0, 0}, {65526, 11, 12}, 1},
    };
    for (const Case& c : cases) {
        Pictures p;
        mem_gather(p.pc, VIDEO_SEGMENT, p.source, c.offset, c.displacements, 3);
        for (uint16_t i = 0; i < 3; ++i) {
            uint16_t source = c.sources[i];
            uint8_t expected = p.pc.segment_memory(p.source)[source];
            EXPECT_EQ(p.screen(uint16_t(c.offset + i)), expected) << c.offset << " cell " << i;
        }
        EXPECT_EQ(p.pc.stray_accesses(), c.strays) << c.offset;
    }
}

TEST(VirtualPcBlocks, ClampedGatherShowsItsOwnPositionForSourcesAtTheLimit) {
    Pictures p;
    const int16_t displacements[6] = {0, 23998, 23998, 25000, -30000, -20000};
    mem_gather_clamped(p.pc, VIDEO_SEGMENT, p.source, 40000, displacements, 6, 64000);
    // Sources 40000, 63999 (just below the limit), 64000 (at it: the cell's
    // own 40002), 65003 (over: 40003 itself), 10004 and 20005.
    const uint16_t expected_sources[6] = {40000, 63999, 40002, 40003, 10004, 20005};
    for (uint16_t i = 0; i < 6; ++i) {
        EXPECT_EQ(p.screen(uint16_t(40000 + i)), expected_sources[i] % 251) << "cell " << i;
    }
    EXPECT_EQ(p.screen(40006), 0);  // past the row
    EXPECT_EQ(p.pc.stray_accesses(), 0u);
}

TEST(VirtualPcBlocks, StepRowChangesOnlyBytesInRangeInBothPictures) {
    ShadowFrameMachine machine;
    Pc& pc = machine.pc;
    const uint16_t shadow = machine.canvas.shadow_segment;
    // Offsets 16..25: (before, after); the wrap value 70 becomes 9 + offset mod 8.
    const uint8_t before[10] = {65, 66, 69, 70, 71, 127, 128, 0, 70, 255};
    const uint8_t after[10] = {65, 67, 70, 9 + 3, 72, 128, 128, 0, 9 + 0, 255};
    for (uint16_t i = 0; i < 10; ++i) {
        pc.write(shadow, uint16_t(16 + i), before[i]);
        pc.write(VIDEO_SEGMENT, uint16_t(16 + i), 200);  // the lens over them
    }
    ByteStep step;
    step.first = 66;
    step.last = 127;
    step.wrap = 70;
    step.wrap_base = 9;
    mem_step_row(pc, shadow, VIDEO_SEGMENT, 16, 10, step);
    for (uint16_t i = 0; i < 10; ++i) {
        EXPECT_EQ(pc.segment_memory(shadow)[16 + i], after[i]) << "offset " << 16 + i;
        const bool changed = before[i] >= 66 && before[i] <= 127;
        EXPECT_EQ(pc.video_memory()[16 + i], changed ? after[i] : 200) << "offset " << 16 + i;
    }
    EXPECT_EQ(pc.stray_accesses(), 0u);
    mem_step_row(pc, uint16_t(shadow + 0x0FA0), VIDEO_SEGMENT, 0, 4, step);
    EXPECT_EQ(pc.stray_accesses(), 4u);  // read outside the block, each counted
}

}  // namespace
}  // namespace mirax
