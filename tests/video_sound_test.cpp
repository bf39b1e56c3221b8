// The sound of a video, rendered frame by frame while the intro runs, is
// the sound a WAV of the whole run holds.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio_support.h"
#include "intro/intro.h"
#include "sound/opl_chip.h"
#include "sound/opl_render.h"

namespace mirax {
namespace {

TEST(VideoSound, FrameByFrameEqualsTheWholeRunForEveryEmulator) {
    constexpr uint32_t LAST_FRAME = 300;
    Pc pc{PcConfig{}};
    auto intro = std::make_unique<Intro>();
    OplWriteLog log(LAST_FRAME);
    pc.set_observer(&log);
    intro_main(pc, *intro);
    pc.set_observer(nullptr);
    ASSERT_GT(log.writes.size(), 100u);
    const uint32_t end_frame = LAST_FRAME + 1;

    for (const char* name : {"nuked", "dosbox", "ken", "mame"}) {
        std::vector<int16_t> whole;
        auto chip = make_opl_chip(name, 48000);
        render_opl_writes(*chip, log.writes, end_frame, 48000, [&](const int16_t* s, size_t n) {
            whole.insert(whole.end(), s, s + n);
            return true;
        });

        // The writes arrive frame by frame: at frame f only those made so
        // far are known, and the sound runs to the start of frame f + 1.
        std::vector<int16_t> streamed;
        auto stream_chip = make_opl_chip(name, 48000);
        OplStreamRenderer renderer(*stream_chip, 48000);
        std::vector<OplFrameWrite> known;
        size_t next = 0;
        for (uint32_t f = 0; f < end_frame; ++f) {
            while (next < log.writes.size() && log.writes[next].frame <= f) known.push_back(log.writes[next++]);
            renderer.render_until(known, f + 1, [&](const int16_t* s, size_t n) {
                streamed.insert(streamed.end(), s, s + n);
                return true;
            });
        }
        EXPECT_EQ(streamed.size(), sample_of_frame(end_frame, 48000)) << name;
        EXPECT_TRUE(streamed == whole) << name;
    }
}

}  // namespace
}  // namespace mirax
