// The test builds' frame timing. Channel 0 of the 8253 timer (input clock
// 1193182 Hz; command register 43h, counter 40h, low byte then high) counts
// down from 65536 in mode 2 while the intro runs; every end of a vertical
// retrace and every start of the wait for the next one is timed against
// it, to find frames whose work overran one refresh period.
//
// A frame's work runs from the retrace end that the wait saw to the
// wait's first status read after the frame (its keyboard read, the probe's
// own bookkeeping and the way back into the wait included): that read is
// the moment that decides whether the next retrace is caught. A frame
// overruns when that read comes after the next retrace has ended, that is
// when its work passes one period less the wait's lag (the wait sees a
// retrace end at its first read after it, a few ticks late).
#pragma once

#include <stdint.h>

namespace mirax {

// 1193182 Hz over 70.086 frames per second.
constexpr uint16_t TIMER_TICKS_PER_FRAME = 17025;

struct FrameTimer {
    bool running = false;
    bool in_retrace = false;
    uint16_t retrace_end_ticks = 0;  // timer count at the last retrace end
    bool frame_started = false;
    bool frame_ended = false;  // a frame ended; the wait has not read yet
    uint32_t ended_frame = 0;
    uint32_t overruns = 0;  // retrace ends more than 1.5 periods apart
    uint16_t max_period_ticks = 0;
    uint16_t max_work_ticks = 0;  // retrace end to the next wait's first read
    uint32_t max_work_frame = 0;  // the frame that took them

    // A read of the input status register returned `status`; the first
    // starts the timer.
    void on_status(uint8_t status);
    // Frame `frame` has ended (its keyboard read): its work is timed at the
    // wait's first status read after it. The last frame, after which the
    // intro ends instead of waiting, is not timed.
    void on_frame_end(uint32_t frame);
    // Returns once `ticks` have passed since the last retrace end.
    void wait_until_work(uint16_t ticks);
    // Gives channel 0 back in the mode the BIOS sets (mode 3).
    void stop();
};

}  // namespace mirax
