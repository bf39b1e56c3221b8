// The intro's side of the window: posts each finished frame, wakes the
// window thread and keeps the frames on the frame clock, frame n beginning
// frame_start(n) after frame 0 whatever the display does. After a stall of
// more than a few frames (the process stopped, the machine suspended) the
// schedule starts again from now instead of running every missed frame
// back to back; the sound, on the same clock, goes on from where it is.
#pragma once

#include <stdint.h>

#include <atomic>

#include "apps/player/frame_mailbox.h"
#include "apps/player/key_queue.h"
#include "apps/player/pacing_log.h"
#include "apps/player/picture_delay.h"
#include "pc/virtual_pc.h"
#include "sdl/display.h"

namespace mirax {

class IntroPacer : public PcObserver {
public:
    // `frame0_ticks` holds when frame 0 began, moved on by each restart
    // (the live sound reads it); each frame reaches `mailbox` `delay_frames`
    // frames after it was made, when its sound is heard.
    IntroPacer(FrameMailbox& mailbox, DisplayWaker& waker, KeyQueue& keys, PacingStats& stats,
               std::atomic<uint64_t>& frame0_ticks, uint32_t delay_frames);

    void on_retrace(Pc& pc, uint32_t frames_done) override;

private:
    FrameMailbox& mailbox_;
    PictureDelay delay_;
    DisplayWaker& waker_;
    KeyQueue& keys_;
    PacingStats& stats_;
    std::atomic<uint64_t>& frame0_ticks_;
    uint64_t ticks_per_second_;
    uint64_t stall_ticks_;
};

}  // namespace mirax
