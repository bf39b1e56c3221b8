// The window's picture held back for the sound: each frame reaches the
// mailbox the given number of frames after it was made, none before the
// first has waited, and the delay is the whole frames nearest the sound's
// latency.
#include <gtest/gtest.h>

#include "apps/player/picture_delay.h"

namespace mirax {
namespace {

TEST(PictureDelay, EachFrameIsPostedTheDelayLater) {
    for (uint32_t delay : {0u, 1u, 6u}) {
        SCOPED_TRACE(delay);
        PictureDelay pictures(delay);
        FrameMailbox mailbox;
        PostedFrame taken;
        std::array<uint8_t, MODE13H_BYTES> pixels{};
        std::array<uint8_t, DAC_BYTES> dac{};
        // Frames numbered from 1, as the intro's retraces are.
        for (uint32_t frame = 1; frame <= 20; ++frame) {
            pixels[0] = uint8_t(frame);
            pixels[MODE13H_BYTES - 1] = uint8_t(frame * 3);
            dac[DAC_BYTES - 1] = uint8_t(frame * 5);
            pictures.pass(pixels.data(), dac, frame, mailbox);
            if (frame <= delay) {
                EXPECT_FALSE(mailbox.take(taken)) << "frame " << frame;
                continue;
            }
            ASSERT_TRUE(mailbox.take(taken)) << "frame " << frame;
            const uint32_t shown = frame - delay;
            EXPECT_EQ(taken.frame, shown);
            EXPECT_EQ(taken.pixels[0], uint8_t(shown));
            EXPECT_EQ(taken.pixels[MODE13H_BYTES - 1], uint8_t(shown * 3));
            EXPECT_EQ(taken.dac[DAC_BYTES - 1], uint8_t(shown * 5));
        }
    }
}

TEST(PictureDelay, TheDelayIsTheNearestWholeFrames) {
    // A frame is 14.27 ms.
    struct Case {
        double latency_ms;
        uint32_t frames;
    } cases[] = {{0.0, 0}, {-1.0, 0}, {7.0, 0}, {7.2, 1}, {23.0, 2}, {88.3, 6}, {173.7, 12}};
    for (const Case& c : cases) EXPECT_EQ(PictureDelay::frames_for(c.latency_ms), c.frames) << c.latency_ms;
}

}  // namespace
}  // namespace mirax
