#include "dos/probe/frame_timer.h"

#include "dos/real_mode.h"
#include "intro/core/hardware.h"

namespace mirax {

namespace {

constexpr uint16_t TIMER_COMMAND_PORT = 0x43;
constexpr uint16_t TIMER_COUNTER_PORT = 0x40;
constexpr uint8_t TIMER_LATCH_0 = 0x00;
constexpr uint8_t TIMER_0_RATE_GENERATOR = 0x34;  // mode 2: counts down by 1
constexpr uint8_t TIMER_0_SQUARE_WAVE = 0x36;     // mode 3: what the BIOS sets

uint16_t read_timer() {
    out_byte(TIMER_COMMAND_PORT, TIMER_LATCH_0);
    uint8_t low = in_byte(TIMER_COUNTER_PORT);
    uint8_t high = in_byte(TIMER_COUNTER_PORT);
    return uint16_t(high << 8 | low);
}

void start_timer(uint8_t mode_command) {
    out_byte(TIMER_COMMAND_PORT, mode_command);
    out_byte(TIMER_COUNTER_PORT, 0);  // count 0 = 65536
    out_byte(TIMER_COUNTER_PORT, 0);
}

}  // namespace

void FrameTimer::on_status(uint8_t status) {
    if (!running) {
        start_timer(TIMER_0_RATE_GENERATOR);
        running = true;
    }
    bool retrace = (status & VERTICAL_RETRACE_BIT) != 0;
    if (frame_ended) {
        // The first read of the wait: the frame's work ends here. (This read
        // is never a retrace end: the read before it, the wait's last, saw
        // the retrace over.)
        frame_ended = false;
        uint16_t work = uint16_t(retrace_end_ticks - read_timer());  // the counter runs down
        if (work > max_work_ticks) {
            max_work_ticks = work;
            max_work_frame = ended_frame;
        }
    }
    if (in_retrace && !retrace) {
        uint16_t now = read_timer();
        if (frame_started) {
            uint16_t period = uint16_t(retrace_end_ticks - now);  // the counter runs down
            if (period > max_period_ticks) max_period_ticks = period;
            if (period > TIMER_TICKS_PER_FRAME + TIMER_TICKS_PER_FRAME / 2) ++overruns;
        }
        retrace_end_ticks = now;
        frame_started = true;
    }
    in_retrace = retrace;
}

void FrameTimer::on_frame_end(uint32_t frame) {
    if (!running || !frame_started) return;
    frame_ended = true;
    ended_frame = frame;
}

void FrameTimer::wait_until_work(uint16_t ticks) {
    if (!running || !frame_started) return;
    while (uint16_t(retrace_end_ticks - read_timer()) < ticks) {
    }
}

void FrameTimer::stop() {
    if (running) start_timer(TIMER_0_SQUARE_WAVE);
}

}  // namespace mirax
