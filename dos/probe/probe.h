// The test builds' recorder. It watches the intro's reads of two ports:
//   - the N-th read of the keyboard port (one per frame, at its end) first
//     writes the mode-13h memory and the DAC to FRAME.BIN and then reads as
//     the make code of Esc, so frame N is the last; N comes from the
//     command line, and without one the run waits for a real Esc;
//   - every status read and every frame's end go to the frame timer
//     (frame_timer.h), which finds frames whose work overran one refresh
//     period;
//   - "N F T" on the command line stretches frame F: its keyboard read
//     waits until T timer ticks have passed since its retrace end, so that
//     a test can put a frame's end just before or after the next retrace.
// At exit it writes the text screen and cursor to SCREEN.BIN, and the timing
// and the deepest point the stack reached to TIMING.TXT. The build whose
// start-up code takes the old-processor path writes SCREEN.BIN from there.
#pragma once

#include <stdint.h>

#include "dos/probe/frame_timer.h"
#include "intro/core/hardware.h"

namespace mirax {

// The ports it watches: VGA input status 1 and the keyboard data.
constexpr uint16_t PROBE_STATUS_PORT = INPUT_STATUS_PORT;
constexpr uint16_t PROBE_KEYBOARD_PORT = KEYBOARD_DATA_PORT;

struct Probe {
    uint32_t last_frame = 0;       // 0: no frame is the last
    uint32_t stretched_frame = 0;  // 0: none
    uint16_t stretched_ticks = 0;
    bool command_line_read = false;
    uint32_t frames = 0;  // keyboard-port reads so far
    FrameTimer timer;
    uint8_t dac[768] = {};

    // Sees every value the intro reads from a port; returns what it gets.
    uint8_t on_port_in(uint16_t port, uint8_t value);
    void on_exit();
};

}  // namespace mirax
