// The PC as the intro sees it: the one narrow seam between the intro and a
// machine. Every access the intro makes to hardware, BIOS or DOS goes
// through these functions and nothing else.
//
// Each platform defines `Pc` and implements the functions: the virtual PC
// (pc/) for Linux, the tests and the capture tool; the real-mode DOS layer
// for mirax.exe. The build picks one; the intro never knows which. Each
// platform's folder holds a `platform_seam.h` that the build puts on the
// include path: the DOS one defines the whole seam inline, so a pixel or a
// port access is a single instruction there; the virtual PC defines it out
// of line, with every check in place.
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
// `count` reads of `port` whose values are dropped: the time a device needs
// to settle between accesses.
void port_in_repeat(Pc& pc, uint16_t port, uint16_t count);
// `count` bytes of the program's own data to `port`, one write each, in
// order.
void port_out_block(Pc& pc, uint16_t port, const uint8_t* source, uint16_t count);

// Memory at segment:offset. The offset is 16 bits, as in real mode.
uint8_t mem_read(Pc& pc, uint16_t segment, uint16_t offset);
void mem_write(Pc& pc, uint16_t segment, uint16_t offset, uint8_t value);
// Copies `count` bytes of the program's own data to segment:offset in one
// block.
void mem_copy_in(Pc& pc, uint16_t segment, uint16_t offset, const uint8_t* source, uint16_t count);

// A row gathered through a table of displacements: for i in 0..count-1,
// target_segment:(offset + i) gets source_segment:(offset + i +
// displacements[i]), the source offset taken modulo 65536. Target and
// source lie in different blocks, so the order of the accesses does not
// matter (the DOS layer reads two cells before it writes them as a word).
void mem_gather(Pc& pc, uint16_t target_segment, uint16_t source_segment, uint16_t offset, const int16_t* displacements,
                uint16_t count);
// As mem_gather, except that a source offset at or above `source_limit`
// is replaced by offset + i, the target's own position.
void mem_gather_clamped(Pc& pc, uint16_t target_segment, uint16_t source_segment, uint16_t offset,
                        const int16_t* displacements, uint16_t count, uint16_t source_limit);

// How mem_step_row changes one byte v: if first <= v <= last, it becomes
// v + 1, except that v == wrap becomes wrap_base + (its offset mod 8), the
// colour an 8-byte-wide repeating pattern has there. Other bytes stay.
struct ByteStep {
    uint8_t first = 0;
    uint8_t last = 0;
    uint8_t wrap = 0;
    uint8_t wrap_base = 0;
};
// Steps the `count` bytes from `offset` of `segment`, in order: each byte
// the step changes is written with its new value to `segment` and to the
// same offset of `mirror_segment` (first there, then to `segment`); bytes
// it leaves are not written in either.
void mem_step_row(Pc& pc, uint16_t segment, uint16_t mirror_segment, uint16_t offset, uint16_t count, ByteStep step);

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

#include "platform_seam.h"  // the definitions of the platform the build picks
