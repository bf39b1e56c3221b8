// The PC services every module of the intro uses, built on the platform
// seam: processor check, DOS memory, video mode and cursor, retrace wait,
// DAC uploads, keyboard port and interrupt mask.
#pragma once

#include <stdint.h>

#include "intro/core/palette_buffer.h"
#include "intro/core/platform.h"

namespace mirax {

// VGA DAC: write index 3C8h, then three data bytes per colour to 3C9h.
constexpr uint16_t DAC_WRITE_INDEX_PORT = 0x3C8;
constexpr uint16_t DAC_DATA_PORT = 0x3C9;
// Input status register 1: bit 3 is set during vertical retrace.
constexpr uint16_t INPUT_STATUS_PORT = 0x3DA;
constexpr uint8_t VERTICAL_RETRACE_BIT = 0x08;
// Keyboard controller data port: last set-1 scan code received.
constexpr uint16_t KEYBOARD_DATA_PORT = 0x60;
constexpr uint8_t ESC_MAKE_CODE = 0x01;
// Master 8259 interrupt mask register: bit n masks IRQn.
constexpr uint16_t IRQ_MASK_PORT = 0x21;

constexpr uint8_t VIDEO_MODE_13H = 0x13;
constexpr uint8_t VIDEO_MODE_TEXT = 0x03;

// True on a 386 or later. Leaves the interrupt and direction flags clear.
bool cpu_is_386(Pc& pc);

bool alloc_block(Pc& pc, uint16_t paragraphs, uint16_t* segment);
void free_block(Pc& pc, uint16_t segment);
void exit_program(Pc& pc, uint8_t return_code);
void set_video_mode(Pc& pc, uint8_t mode);
void set_cursor(Pc& pc, uint8_t row, uint8_t column);

// Returns just after a vertical retrace has ended.
void wait_retrace(Pc& pc);
// Sends the first `count` bytes of the palette to the DAC from colour 0.
void upload_palette(Pc& pc, const PaletteBuffer& palette, uint16_t count);
// Every DAC colour black; the palette buffer is not touched.
void blank_dac(Pc& pc);
uint8_t read_key_port(Pc& pc);
void set_irq_mask(Pc& pc, uint8_t mask);

}  // namespace mirax
