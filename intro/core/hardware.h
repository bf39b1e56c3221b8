// The facts of the machine that the intro, the virtual PC and the host
// programs share: the mode-13h picture, the VGA timing that makes its frame
// rate, and the I/O ports. Constants only, so that the freestanding
// real-mode build can include it.
#pragma once

#include <stdint.h>

namespace mirax {

// Mode 13h: 320x200 pixels, one byte (a DAC colour index) each, row by row
// from A000:0000.
constexpr uint16_t MODE13H_WIDTH = 320;
constexpr uint16_t MODE13H_HEIGHT = 200;
constexpr uint16_t MODE13H_BYTES = MODE13H_WIDTH * MODE13H_HEIGHT;  // 64000
constexpr uint16_t DAC_COLOURS = 256;
constexpr uint16_t DAC_BYTES = DAC_COLOURS * 3;  // 6-bit red, green, blue

// VGA timing in mode 13h: the 25.175 MHz dot clock draws 800 dots a line
// and 449 lines a frame (the 400 shown double-scanned, plus blanking).
constexpr uint32_t VGA_DOT_CLOCK_HZ = 25175000;
constexpr uint32_t VGA_DOTS_PER_LINE = 800;
constexpr uint32_t VGA_LINES_PER_FRAME = 449;
constexpr uint32_t VGA_DOTS_PER_FRAME = VGA_DOTS_PER_LINE * VGA_LINES_PER_FRAME;  // 359200

// The frame rate, 25175000 / 359200 Hz (about 70.086), as a reduced
// fraction.
constexpr uint32_t FRAME_RATE_NUMERATOR = 125875;
constexpr uint32_t FRAME_RATE_DENOMINATOR = 1796;
static_assert(uint64_t(VGA_DOT_CLOCK_HZ) * FRAME_RATE_DENOMINATOR ==
                  uint64_t(VGA_DOTS_PER_FRAME) * FRAME_RATE_NUMERATOR,
              "the reduced frame rate is the dot clock over the dots per frame");

// The frame clock: frame f begins f / frame rate seconds after frame 0, here
// in `units_per_second` (a sample rate, a counter's ticks), rounded down.
// Exact while units_per_second * 1796 * 125875 fits in 64 bits (units up to
// 8 x 10^10 a second) and the result does: the frame is split so that no
// product grows larger than that.
constexpr uint64_t frame_start(uint64_t frame, uint64_t units_per_second) {
    const uint64_t whole = frame / FRAME_RATE_NUMERATOR;
    const uint64_t part = frame % FRAME_RATE_NUMERATOR;
    const uint64_t per_numerator = units_per_second * FRAME_RATE_DENOMINATOR;
    return whole * per_numerator + part * per_numerator / FRAME_RATE_NUMERATOR;
}

// 8259 master interrupt controller: the mask register, bit n masks IRQn.
constexpr uint16_t IRQ_MASK_PORT = 0x21;
// Keyboard controller data port: the last set-1 scan code received.
constexpr uint16_t KEYBOARD_DATA_PORT = 0x60;
constexpr uint8_t ESC_MAKE_CODE = 0x01;
// The keyboard's own buffer: an AT or PS/2 keyboard holds 16 scan-code
// bytes that the controller has not yet taken, and loses what comes while
// it is full. Senders of keys (the window, the web page) keep the same
// bound, so keys typed faster than the intro reads them (one press a
// frame) cannot hold a later Esc back for more than a few frames.
constexpr uint32_t KEYBOARD_BUFFER_CODES = 16;
// The FM chip (OPL2, AdLib): the register index latch and the data port.
constexpr uint16_t FM_INDEX_PORT = 0x388;
constexpr uint16_t FM_DATA_PORT = 0x389;
// VGA DAC: write index 3C8h, then three data bytes per colour to 3C9h.
constexpr uint16_t DAC_WRITE_INDEX_PORT = 0x3C8;
constexpr uint16_t DAC_DATA_PORT = 0x3C9;
// Input status register 1: bit 3 is set during vertical retrace.
constexpr uint16_t INPUT_STATUS_PORT = 0x3DA;
constexpr uint8_t VERTICAL_RETRACE_BIT = 0x08;

// BIOS video modes (INT 10h, AH=0).
constexpr uint8_t VIDEO_MODE_13H = 0x13;
constexpr uint8_t VIDEO_MODE_TEXT = 0x03;

}  // namespace mirax
