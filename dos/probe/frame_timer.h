// The test builds' frame timing. Channel 0 of the 8253 timer (input clock
// 1193182 Hz; command register 43h, counter 40h, low byte then high) counts
// down from 65536 in mode 2 while the intro runs; every end of a vertical
// retrace and every frame's end (its keyboard read) is timed against it, to
// find frames whose work overran one refresh period.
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
    uint32_t overruns = 0;  // retrace ends more than 1.5 periods apart
    uint16_t max_period_ticks = 0;
    uint16_t max_work_ticks = 0;  // retrace end to keyboard read
    uint32_t max_work_frame = 0;  // the frame that took them

    // A read of the input status register returned `status`; the first
    // starts the timer.
    void on_status(uint8_t status);
    // Frame `frame` has ended: its work ran from the last retrace end to now.
    void on_frame_end(uint32_t frame);
    // Gives channel 0 back in the mode the BIOS sets (mode 3).
    void stop();
};

}  // namespace mirax
