// Start-up, shutdown and the frame loop on the virtual PC.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "intro/assets/exit_screen.h"
#include "intro/core/services.h"
#include "intro/intro.h"
#include "test_support.h"

namespace mirax {
namespace {

// Turns a run into its resource steps, in order: DOS and BIOS calls, the
// interrupt mask, each chip reset (it begins by selecting register 01h), the
// scene's palette work and each frame's retrace.
class StepRecorder : public EscAtFrame {
public:
    explicit StepRecorder(uint32_t last_frame) : EscAtFrame(last_frame) {}

    void on_service(Pc& pc, PcService service, uint16_t a, uint16_t b) override {
        // Port accesses made before this call are folded in first. Otherwise "mask 7A" would be
        // listed after the "mode 13" that follows it.
        take_ports(pc);
        char text[32];
        switch (service) {
        case PcService::set_video_mode: std::snprintf(text, sizeof text, "mode %02X", a); break;
        case PcService::set_cursor:
            // The credits are noted at the moment the cursor is set, and only if the whole exit
            // screen is already in text memory. A cursor call that came before the drawing would
            // leave the step out.
            if (std::memcmp(pc.text_memory(), EXIT_SCREEN, EXIT_SCREEN_BYTES) == 0) steps.push_back("credits");
            std::snprintf(text, sizeof text, "cursor %u,%u", a, b);
            break;
        case PcService::allocate: std::snprintf(text, sizeof text, "alloc %04X%s", a, b ? "" : " refused"); break;
        case PcService::free: std::snprintf(text, sizeof text, "free"); break;
        case PcService::exit: std::snprintf(text, sizeof text, "exit %u", a); break;
        }
        steps.push_back(text);
    }

    void on_retrace(Pc& pc, uint32_t frames_done) override {
        // As in on_service, the pending accesses come first, before the base class handles the
        // retrace.
        take_ports(pc);
        EscAtFrame::on_retrace(pc, frames_done);
    }

    // Port accesses since the last call, folded into steps.
    void take_ports(Pc& pc) {
        const auto& trace = pc.port_trace();
        // seen_ lives on between calls, so an access is folded once however often this runs. It
        // relies on a trace that is not cleared during the run.
        for (; seen_ < trace.size(); ++seen_) {
            const PortAccess& access = trace[seen_];
            char text[32];
            // Port 21h is the mask register of the interrupt controller.
            if (access.write && access.port == 0x21) {
                std::snprintf(text, sizeof text, "mask %02X", access.value);
                steps.push_back(text);
            } else if (access.write && access.port == 0x388 && access.value == 0x01) {
                // Port 3DAh is the VGA status, where bit 3 means vertical retrace. Polls that
                // return another value add no step.
                steps.push_back("fm_reset");
            } else if (!access.write && access.port == 0x3DA && access.value == 0x08) {
                // Blanking and loading the DAC both select an index, but the second finds "scene"
                // as the last step and adds nothing. After the first frame such writes belong to
                // the animation and are ignored.
                steps.push_back("frame");
            } else if (access.write && access.port == 0x3C8 && !in_frames() &&
                       (steps.empty() || steps.back() != "scene")) {
                steps.push_back("scene");
            }
        }
    }

    std::vector<std::string> steps;

private:
    bool in_frames() const {
        for (const std::string& s : steps) {
            if (s == "frame") return true;
        }
        return false;
    }
    // Index of the first trace entry not yet folded.
    size_t seen_ = 0;
};

struct EarlyExitCase {
    // This becomes part of the test's name, so it is limited to letters, digits and underscores.
    const char* name;
    CpuModel cpu;
    uint16_t free_paragraphs;
};

// GoogleTest finds this by argument lookup and prints the name in place of the raw bytes.
void PrintTo(const EarlyExitCase& c, std::ostream* out) { *out << c.name; }

class EarlyExit : public ::testing::TestWithParam<EarlyExitCase> {};

TEST_P(EarlyExit, GoesStraightToTheCreditsAndTouchesNothing) {
    PcConfig config;
    config.cpu = GetParam().cpu;
    config.free_paragraphs = GetParam().free_paragraphs;
    // A mask other than zero lets the check at the end tell an untouched register from one that
    // was cleared.
    config.boot_irq_mask = 0xB8;
    config.trace_ports = true;
    Pc pc(config);
    auto intro = std::make_unique<Intro>();
    StepRecorder recorder(1);
    pc.set_observer(&recorder);
    EXPECT_EQ(intro_main(pc, *intro), 0);
    // Accesses made after the last service call would otherwise be missed.
    recorder.take_ports(pc);
    std::vector<std::string> expected = {"mode 03", "credits", "cursor 22,0", "exit 0"};
    // Only the i386 case gets as far as asking for memory, which shows that the processor is
    // checked first.
    if (GetParam().cpu == CpuModel::i386) expected.insert(expected.begin(), "alloc 0FA0 refused");
    EXPECT_EQ(recorder.steps, expected);
    EXPECT_TRUE(pc.port_trace().empty());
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

// The older processors get 8000h paragraphs, 512 KB, so memory cannot be what stops them. 0F9Fh is
// one paragraph short of the 0FA0h requested, which is 4000 * 16 = 64000 bytes.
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
    // One write sets the mask for the run and one puts the old value back.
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
    // Bit 5 of registers B0h..B7h is key-on, so a clear bit means that no note is left sounding.
    for (uint8_t c = 0; c < 8; ++c) EXPECT_EQ(pc.opl_registers()[0xB0 + c] & 0x20, 0) << "channel " << int(c);
}

TEST(Startup, NormalRunTakesAndReleasesResourcesInOrder) {
    PcConfig config;
    config.trace_ports = true;
    Pc pc(config);
    auto intro = std::make_unique<Intro>();
    StepRecorder recorder(2);
    pc.set_observer(&recorder);
    EXPECT_EQ(intro_main(pc, *intro), 0);
    recorder.take_ports(pc);
    // Shutdown undoes start-up: the mask returns before the chip is silenced, and the block is
    // freed before the switch to text mode. A change that reorders these steps fails here even if
    // the final state is the same.
    const std::vector<std::string> expected = {
        "alloc 0FA0", "fm_reset", "fm_reset", "fm_reset", "mask 7A", "mode 13", "scene",       "frame",
        "frame",      "mask 00",  "fm_reset", "free",     "mode 03", "credits", "cursor 22,0", "exit 0"};
    EXPECT_EQ(recorder.steps, expected);
}

}  // namespace
}  // namespace mirax
