#include "apps/player/frame_pacer.h"

#include <thread>

#include "intro/core/hardware.h"
#include "sdl/host_clock.h"

namespace mirax {

IntroPacer::IntroPacer(FrameMailbox& mailbox, KeyQueue& keys, PacingStats& stats, uint64_t frame0_ticks)
    : mailbox_(mailbox), keys_(keys), stats_(stats), frame0_ticks_(frame0_ticks),
      ticks_per_second_(host_ticks_per_second()) {}

void IntroPacer::on_retrace(Pc& pc, uint32_t frames_done) {
    mailbox_.post(pc.video_memory(), pc.dac(), frames_done);
    wait_until(frame0_ticks_ + frame_start(uint64_t(frames_done) + 1, ticks_per_second_));
    stats_.frame_starts.push_back(host_ticks());
    keys_.deliver(pc);
}

void IntroPacer::wait_until(uint64_t deadline) const {
    for (;;) {
        uint64_t now = host_ticks();
        if (now >= deadline) return;
        uint64_t left_us = (deadline - now) * 1000000 / ticks_per_second_;
        // Sleep most of the way, then poll the last stretch.
        if (left_us > 1500) {
            host_sleep_ms(uint32_t((left_us - 1000) / 1000));
        } else if (left_us > 200) {
            std::this_thread::yield();
        }
    }
}

}  // namespace mirax
