#include "apps/player/frame_pacer.h"

#include "intro/core/hardware.h"
#include "apps/player/host_clock.h"

namespace mirax {

IntroPacer::IntroPacer(FrameMailbox& mailbox, DisplayWaker& waker, KeyQueue& keys, PacingStats& stats,
                       uint64_t frame0_ticks)
    : mailbox_(mailbox), waker_(waker), keys_(keys), stats_(stats), frame0_ticks_(frame0_ticks),
      ticks_per_second_(host_ticks_per_second()) {}

void IntroPacer::on_retrace(Pc& pc, uint32_t frames_done) {
    mailbox_.post(pc.video_memory(), pc.dac(), frames_done);
    waker_.wake();
    // One sleep to the absolute deadline: the thread is idle until the next
    // frame is due, and a late wake-up never delays the frames after it.
    host_sleep_until(frame0_ticks_ + frame_start(uint64_t(frames_done) + 1, ticks_per_second_));
    stats_.frame_starts.push_back(host_ticks());
    keys_.deliver(pc);
}

}  // namespace mirax
