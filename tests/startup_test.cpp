// Start-up, shutdown and the frame loop on the virtual PC.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "intro/assets/exit_screen.h"
#include "intro/core/intro.h"
#include "intro/core/services.h"
#include "test_support.h"

namespace mirax {
namespace {

struct EarlyExitCase {
    const char* name;
    CpuModel cpu;
    uint16_t free_paragraphs;
};

class EarlyExit : public ::testing::TestWithParam<EarlyExitCase> {};

TEST_P(EarlyExit, GoesStraightToTheCreditsAndTouchesNothing) {
    PcConfig config;
    config.cpu = GetParam().cpu;
    config.free_paragraphs = GetParam().free_paragraphs;
    config.boot_irq_mask = 0xB8;
    Pc pc(config);
    auto intro = std::make_unique<Intro>();
    EscAtFrame esc(1);
    pc.set_observer(&esc);
    EXPECT_EQ(intro_main(pc, *intro), 0);
    EXPECT_TRUE(pc.exited());
    EXPECT_EQ(pc.return_code(), 0);
    EXPECT_EQ(pc.frames_done(), 0u);
    EXPECT_EQ(pc.opl_writes(), 0u);
    EXPECT_EQ(pc.irq_mask_writes(), 0);
    EXPECT_EQ(pc.irq_mask(), 0xB8);
    EXPECT_EQ(pc.mode_sets(), 1);  // only the switch to text for the credits
    EXPECT_EQ(pc.blocks_held(), 0);
    EXPECT_EQ(std::memcmp(pc.text_memory(), EXIT_SCREEN, EXIT_SCREEN_BYTES), 0);
    EXPECT_EQ(pc.cursor_row(), 22);
    EXPECT_EQ(pc.cursor_column(), 0);
}

INSTANTIATE_TEST_SUITE_P(Startup, EarlyExit,
                         ::testing::Values(EarlyExitCase{"i8086", CpuModel::i8086, 0x8000},
                                           EarlyExitCase{"i286", CpuModel::i286, 0x8000},
                                           EarlyExitCase{"NoMemory", CpuModel::i386, 0x0F9F}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Startup, NormalRunRestoresMaskAndLeavesCursorUnderCredits) {
    Pc pc;
    auto intro = std::make_unique<Intro>();
    EscAtFrame esc(3);
    pc.set_observer(&esc);
    EXPECT_EQ(intro_main(pc, *intro), 0);
    EXPECT_EQ(pc.frames_done(), 3u);
    EXPECT_EQ(pc.irq_mask(), 0x00);
    EXPECT_EQ(pc.irq_mask_writes(), 2);
    EXPECT_EQ(pc.video_mode(), 0x03);
    EXPECT_EQ(pc.cursor_row(), 22);
    EXPECT_EQ(pc.cursor_column(), 0);
    EXPECT_EQ(pc.blocks_held(), 0);
    EXPECT_EQ(pc.frees(), 1);
    EXPECT_FALSE(pc.interrupt_flag());
    EXPECT_FALSE(pc.direction_flag());
    EXPECT_EQ(pc.stray_accesses(), 0u);
    EXPECT_EQ(std::memcmp(pc.text_memory(), EXIT_SCREEN, EXIT_SCREEN_BYTES), 0);
    // Three chip set-ups, the first row (an event on every channel), and
    // the set-up at exit, which leaves channels 0..7 keyed off.
    EXPECT_EQ(pc.opl_writes(), 4u * 107 + 32);
    for (uint8_t c = 0; c < 8; ++c) EXPECT_EQ(pc.opl_registers()[0xB0 + c] & 0x20, 0) << "channel " << int(c);
}

}  // namespace
}  // namespace mirax
