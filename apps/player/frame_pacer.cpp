#include "apps/player/frame_pacer.h"

#include "intro/core/hardware.h"
#include "apps/player/host_clock.h"

namespace mirax {

namespace {
// A frame due longer ago than this is a stall, not the jitter of a busy
// machine (which the frames after it make up at once).
constexpr uint64_t STALL_FRAMES = 4;
}  // namespace

IntroPacer::IntroPacer(FrameMailbox& mailbox, DisplayWaker& waker, KeyQueue& keys, PacingStats& stats,
                       std::atomic<uint64_t>& frame0_ticks, uint32_t delay_frames)
    : mailbox_(mailbox), delay_(delay_frames), waker_(waker), keys_(keys), stats_(stats), frame0_ticks_(frame0_ticks),
      ticks_per_second_(host_ticks_per_second()), stall_ticks_(frame_start(STALL_FRAMES, ticks_per_second_)) {}

void IntroPacer::on_retrace(Pc& pc, uint32_t frames_done) {
    delay_.pass(pc.video_memory(), pc.dac(), frames_done, mailbox_);
    waker_.wake();
    // One sleep to the absolute deadline: the thread is idle until the next
    // frame is due, and a late wake-up never delays the frames after it.
    const uint64_t next_frame = frame_start(uint64_t(frames_done) + 1, ticks_per_second_);
    const uint64_t deadline = frame0_ticks_ + next_frame;
    host_sleep_until(deadline);
    const uint64_t now = host_ticks();
    if (now > deadline + stall_ticks_) {
        // A stall (in the sleep or in the frame before it): the next frame
        // begins now, and the ones after it a period apart from here.
        frame0_ticks_ = now - next_frame;
        stats_.frames.schedule_restarted();
    }
    stats_.frames.frame_began(now);
    keys_.deliver(pc);
}

}  // namespace mirax
