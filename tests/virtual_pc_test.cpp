// Devices of the virtual PC as the intro's services drive them: the DAC
// ports, the retrace signal and the processor check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "intro/core/services.h"
#include "intro/intro.h"
#include "pc/virtual_pc.h"
#include "test_support.h"

namespace mirax {
namespace {

std::string colour_of(const Pc& pc, int index) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X", pc.dac()[index * 3], pc.dac()[index * 3 + 1],
                  pc.dac()[index * 3 + 2]);
    return text;
}

TEST(VirtualPcDac, ThreeWritesPerColourRedFirstThenTheIndexAdvances) {
    Pc pc;
    port_out(pc, DAC_WRITE_INDEX_PORT, 10);
    for (uint8_t v : {1, 2, 3, 4, 5, 6, 7}) port_out(pc, DAC_DATA_PORT, v);
    EXPECT_EQ(colour_of(pc, 10), "01 02 03");
    EXPECT_EQ(colour_of(pc, 11), "04 05 06");
    EXPECT_EQ(colour_of(pc, 12), "07 00 00");  // green and blue not yet written
    EXPECT_EQ(colour_of(pc, 9), "00 00 00");
    // A new index starts again at red, whatever was half written.
    port_out(pc, DAC_WRITE_INDEX_PORT, 12);
    port_out(pc, DAC_DATA_PORT, 0x21);
    EXPECT_EQ(colour_of(pc, 12), "21 00 00");
}

TEST(VirtualPcDac, ValuesKeepSixBitsAndTheIndexWrapsAfter255) {
    Pc pc;
    port_out(pc, DAC_WRITE_INDEX_PORT, 255);
    for (uint8_t v : {0xFF, 0x40, 0x7F, 0xC1, 0x3F, 0x80}) port_out(pc, DAC_DATA_PORT, v);
    EXPECT_EQ(colour_of(pc, 255), "3F 00 3F");
    EXPECT_EQ(colour_of(pc, 0), "01 3F 00");
}

TEST(VirtualPcDac, UploadAndBlankStartAtColourZero) {
    Pc pc;
    PaletteBuffer palette;
    for (int i = 0; i < PALETTE_BYTES; ++i) palette.bytes[i] = uint8_t(i % 64);
    port_out(pc, DAC_WRITE_INDEX_PORT, 200);  // left over from earlier work
    port_out(pc, DAC_DATA_PORT, 9);
    upload_palette(pc, palette, 255);
    for (int i = 0; i < 255; ++i) ASSERT_EQ(pc.dac()[i], i % 64) << "byte " << i;
    EXPECT_EQ(pc.dac()[255], 0);  // colour 85 untouched
    EXPECT_EQ(pc.dac()[600], 9);  // colour 200 red from before
    upload_palette(pc, palette, PALETTE_BYTES);
    blank_dac(pc);
    for (int i = 0; i < PALETTE_BYTES; ++i) ASSERT_EQ(pc.dac()[i], 0) << "byte " << i;
    EXPECT_EQ(palette.bytes[1], 1);  // the buffer keeps its colours
}

TEST(VirtualPcRetrace, EachWaitEndsOneFrameAndTheObserverSeesItFinished) {
    struct Counter : PcObserver {
        std::string seen;
        void on_retrace(Pc& pc, uint32_t frames_done) override {
            seen += std::to_string(frames_done) + "/" + std::to_string(pc.frames_done()) + " ";
        }
    } counter;
    Pc pc;
    pc.set_observer(&counter);
    for (int i = 0; i < 3; ++i) wait_retrace(pc);
    EXPECT_EQ(pc.frames_done(), 3u);
    EXPECT_EQ(counter.seen, "0/0 1/1 2/2 ");
}

// The machine sees the shutdown begin when the program reads the Esc it was
// sent: after the last frame's chip writes, before the interrupt lines are
// reopened and the chip is silenced.
TEST(VirtualPcKeyboard, TheReadOfEscIsWhereTheShutdownBegins) {
    struct ShutdownWatch : EscAtFrame {
        ShutdownWatch() : EscAtFrame(40) {}
        std::vector<uint8_t> reads;
        int mask_writes_at_esc = -1;
        uint32_t writes_at_esc = 0;
        uint32_t frame_at_esc = 0;
        void on_key_read(Pc& pc, uint8_t scan_code) override {
            reads.push_back(scan_code);
            if (scan_code == ESC_MAKE_CODE && mask_writes_at_esc < 0) {
                mask_writes_at_esc = pc.irq_mask_writes();
                writes_at_esc = pc.opl_writes();
                frame_at_esc = pc.frames_done();
            }
        }
    } watch;
    Pc pc;
    pc.set_observer(&watch);
    auto intro = std::make_unique<Intro>();
    intro_main(pc, *intro);
    // One read a frame, the Esc in the last one only.
    ASSERT_EQ(watch.reads.size(), 40u);
    EXPECT_EQ(std::count(watch.reads.begin(), watch.reads.end(), ESC_MAKE_CODE), 1);
    EXPECT_EQ(watch.reads.back(), ESC_MAKE_CODE);
    EXPECT_EQ(watch.frame_at_esc, 40u);
    EXPECT_EQ(watch.mask_writes_at_esc, 1);  // the start-up's only
    EXPECT_EQ(pc.irq_mask_writes(), 2);
    // The shutdown's set-up of the chip: a third of the start-up's three.
    EXPECT_EQ(pc.opl_writes() - watch.writes_at_esc, 107u);
}

struct CpuCase {
    const char* name;
    CpuModel cpu;
    uint16_t flags_after_zero;  // bits 12..15 read back after loading 0
    bool is_386;
};

void PrintTo(const CpuCase& c, std::ostream* out) { *out << c.name; }

class CpuCheck : public ::testing::TestWithParam<CpuCase> {};

// Up to three frames of the intro on `cpu`, with every port access kept.
struct CpuRun {
    uint32_t frames = 0;
    std::vector<PortAccess> ports;
};

CpuRun run_on(CpuModel cpu) {
    PcConfig config;
    config.cpu = cpu;
    config.trace_ports = true;
    Pc pc(config);
    auto intro = std::make_unique<Intro>();
    EscAtFrame esc(3);
    pc.set_observer(&esc);
    EXPECT_EQ(intro_main(pc, *intro), 0);
    return CpuRun{pc.frames_done(), pc.port_trace()};
}

bool same_ports(const std::vector<PortAccess>& a, const std::vector<PortAccess>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const PortAccess& x, const PortAccess& y) {
        return x.port == y.port && x.value == y.value && x.write == y.write;
    });
}

// An 8086 keeps FLAGS bits 12..15 set, so a test of bit 13 alone would take
// it for a 386; a 386 in virtual-8086 mode keeps its privilege level in bits
// 12..13, so a test for bits 12..15 clear would refuse it. A processor that
// passes runs the intro exactly as a 386 does.
TEST_P(CpuCheck, OnlyA386PassesAndInterruptsAndDirectionEndClear) {
    PcConfig config;
    config.cpu = GetParam().cpu;
    Pc pc(config);
    ASSERT_TRUE(pc.interrupt_flag());  // as DOS starts a program
    EXPECT_EQ(cpu_load_flags(pc, 0) & 0xF000, GetParam().flags_after_zero);
    EXPECT_EQ(cpu_is_386(pc), GetParam().is_386);
    EXPECT_FALSE(pc.interrupt_flag());
    EXPECT_FALSE(pc.direction_flag());

    const CpuRun run = run_on(GetParam().cpu);
    if (GetParam().is_386) {
        const CpuRun reference = run_on(CpuModel::i386);
        EXPECT_EQ(run.frames, 3u);
        EXPECT_TRUE(same_ports(run.ports, reference.ports));
    } else {
        EXPECT_EQ(run.frames, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(VirtualPc, CpuCheck,
                         ::testing::Values(CpuCase{"i8086", CpuModel::i8086, 0xF000, false},
                                           CpuCase{"i286", CpuModel::i286, 0x0000, false},
                                           CpuCase{"i386", CpuModel::i386, 0x0000, true},
                                           CpuCase{"v86", CpuModel::v86, 0x3000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirax
