// One whole lens cycle (540 columns by 402 quarter rows: 36180 frames) of the
// intro on the virtual PC. The text and the tune loop several times in it.
// In the sanitizer build every byte the intro touches in these frames is
// checked by ASan and UBSan; the virtual PC adds the check that nothing
// reads or writes memory outside the blocks the intro holds.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "intro/core/services.h"
#include "intro/intro.h"
#include "pc/virtual_pc.h"

namespace mirax {
namespace {

constexpr uint32_t LENS_CYCLE_FRAMES = 540 * 402 / 6;

// Presses Esc in the last frame and keeps the lens as it stood after every
// frame, so the end of the cycle can be compared with the start.
class CycleWatch : public PcObserver {
public:
    CycleWatch(const Intro& intro, uint32_t last_frame) : intro_(intro), last_frame_(last_frame) {}
    void on_retrace(Pc& pc, uint32_t frames_done) override {
        if (frames_done == last_frame_ - 1) pc.key_byte(ESC_MAKE_CODE);
        if (frames_done > 0 && frames_done < last_frame_ && same_as_start(intro_.lens)) ++early_returns_;
    }
    uint32_t early_returns() const { return early_returns_; }

    static bool same_as_start(const Lens& lens) {
        const Lens start;
        return lens.lens_x == start.lens_x && lens.lens_x_step == start.lens_x_step && lens.lens_y == start.lens_y &&
               lens.lens_y_step == start.lens_y_step;
    }

private:
    const Intro& intro_;
    uint32_t last_frame_;
    uint32_t early_returns_ = 0;
};

TEST(WholeCycle, LensCycleRunsCleanAndEndsWhereItStarted) {
    static_assert(LENS_CYCLE_FRAMES == 36180);
    Pc pc;
    auto intro = std::make_unique<Intro>();
    CycleWatch watch(*intro, LENS_CYCLE_FRAMES);
    pc.set_observer(&watch);
    EXPECT_EQ(intro_main(pc, *intro), 0);
    pc.set_observer(nullptr);

    EXPECT_EQ(pc.frames_done(), LENS_CYCLE_FRAMES);
    EXPECT_EQ(pc.stray_accesses(), 0u);
    EXPECT_TRUE(pc.exited());
    EXPECT_EQ(pc.return_code(), 0);
    EXPECT_EQ(pc.blocks_held(), 0);
    EXPECT_EQ(pc.video_mode(), 0x03);
    for (uint8_t c = 0; c < 8; ++c) EXPECT_EQ(pc.opl_registers()[0xB0 + c] & 0x20, 0) << "channel " << int(c);
    // The cycle is the lens's period: back at its start, and not before.
    EXPECT_TRUE(CycleWatch::same_as_start(intro->lens));
    EXPECT_EQ(watch.early_returns(), 0u);
}

}  // namespace
}  // namespace mirax
