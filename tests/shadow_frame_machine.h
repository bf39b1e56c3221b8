// A virtual PC holding a ShadowFrame block from DOS, with the Canvas and the
// glyph renderer the drawing modules take: the set-up that start-up makes
// before the scene, for tests, benchmarks and fuzz harnesses that drive one
// module at a time. The block is the only memory the program holds, so any
// access past its end counts as stray.
#pragma once

#include <stdint.h>

#include <stdexcept>

#include "intro/assets/font.h"
#include "intro/core/canvas.h"
#include "intro/effects/glyph_renderer.h"
#include "intro/intro.h"
#include "pc/virtual_pc.h"

namespace mirax {

struct ShadowFrameMachine {
    explicit ShadowFrameMachine(const PcConfig& config = PcConfig{}) : pc(config) {
        if (!pc.allocate(SHADOW_FRAME_PARAGRAPHS, &canvas.shadow_segment))
            throw std::runtime_error("the virtual PC has no room for the ShadowFrame");
    }
    ShadowFrameMachine(const ShadowFrameMachine&) = delete;
    ShadowFrameMachine& operator=(const ShadowFrameMachine&) = delete;

    const uint8_t* screen() const { return pc.video_memory(); }
    const uint8_t* shadow() const { return pc.segment_memory(canvas.shadow_segment); }
    uint8_t screen_at(uint16_t x, uint16_t y) const { return screen()[y * SCREEN_WIDTH + x]; }
    uint8_t shadow_at(uint16_t x, uint16_t y) const { return shadow()[y * SCREEN_WIDTH + x]; }
    // Draws one pixel on the screen and the ShadowFrame, as the intro does.
    void put(uint16_t x, uint16_t y, uint8_t colour) {
        plot(pc, canvas, static_cast<uint16_t>(y * SCREEN_WIDTH + x), colour);
    }

    Pc pc;
    Canvas canvas;
    GlyphRenderer glyphs{FONT};
};

}  // namespace mirax
