// The intro's side of the window: posts each finished frame, wakes the
// window thread and keeps the frames on the frame clock, frame n beginning
// frame_start(n) after frame 0 whatever the display does.
#pragma once

#include <stdint.h>

#include "apps/player/frame_mailbox.h"
#include "apps/player/key_queue.h"
#include "apps/player/pacing_log.h"
#include "pc/virtual_pc.h"
#include "sdl/display.h"

namespace mirax {

class IntroPacer : public PcObserver {
public:
    IntroPacer(FrameMailbox& mailbox, DisplayWaker& waker, KeyQueue& keys, PacingStats& stats, uint64_t frame0_ticks);

    void on_retrace(Pc& pc, uint32_t frames_done) override;

private:
    FrameMailbox& mailbox_;
    DisplayWaker& waker_;
    KeyQueue& keys_;
    PacingStats& stats_;
    uint64_t frame0_ticks_;
    uint64_t ticks_per_second_;
};

}  // namespace mirax
