// The PC services every module of the intro uses, built on the platform
// seam: processor check, DOS memory, video mode and cursor, retrace wait,
// DAC uploads, keyboard port and interrupt mask.
#pragma once

#include <stdint.h>

#include "intro/core/hardware.h"
#include "intro/core/palette_buffer.h"
#include "intro/core/platform.h"

namespace mirax {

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
