// The PC as the intro sees it: the one narrow seam between the intro and a
// machine. Every access the intro makes to hardware, BIOS or DOS goes
// through these functions and nothing else.
//
// Each platform defines `Pc` and implements the functions: the virtual PC
// (pc/) for Linux, the tests and the capture tool; the real-mode DOS layer
// for mirax.exe. The build picks one; the intro never knows which.
#pragma once

#include <stdint.h>

namespace mirax {

struct Pc;  // the machine; defined by the platform that the build links

// Real-mode segments the intro addresses.
constexpr uint16_t VIDEO_SEGMENT = 0xA000;  // mode-13h picture, 64 KB window
constexpr uint16_t TEXT_SEGMENT = 0xB800;   // 80x25 colour text cells

// I/O ports (byte wide).
uint8_t port_in(Pc& pc, uint16_t port);
void port_out(Pc& pc, uint16_t port, uint8_t value);

// Memory at segment:offset. The offset is 16 bits, as in real mode.
uint8_t mem_read(Pc& pc, uint16_t segment, uint16_t offset);
void mem_write(Pc& pc, uint16_t segment, uint16_t offset, uint8_t value);
// Copies `count` bytes of the program's own data to segment:offset in one
// block.
void mem_copy_in(Pc& pc, uint16_t segment, uint16_t offset, const uint8_t* source,
                 uint16_t count);

// Loads the processor's FLAGS register with `flags` (PUSH/POPF) and returns
// what FLAGS reads back (PUSHF/POP). Bits that the processor keeps fixed
// come back as the processor has them.
uint16_t cpu_load_flags(Pc& pc, uint16_t flags);

// BIOS int 10h: AH=00h set video mode (clears the new mode's screen),
// AH=02h set cursor position on display page 0.
void bios_set_video_mode(Pc& pc, uint8_t mode);
void bios_set_cursor(Pc& pc, uint8_t row, uint8_t column);

// DOS int 21h: AH=48h allocate `paragraphs` (true and the block's segment on
// success), AH=49h free a block (result not reported), AH=4Ch exit with a
// return code. On the real machine dos_exit does not return; elsewhere it
// records the code and returns, and the caller returns at once.
bool dos_allocate(Pc& pc, uint16_t paragraphs, uint16_t* segment);
void dos_free(Pc& pc, uint16_t segment);
void dos_exit(Pc& pc, uint8_t return_code);

}  // namespace mirax
