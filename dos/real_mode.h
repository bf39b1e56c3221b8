// The few real-mode instructions the DOS build needs, as inline functions.
//
// The compiler keeps DS = ES = SS = the program's segment and never uses FS
// or GS itself, so FS and GS can point anywhere between two accesses. Far
// offsets are formed with 16-bit addressing (BX, SI, DI), so they wrap at
// 64 KB as the intro's offsets do and never exceed FFFFh, which a 386 in
// real mode would fault on. Far accesses carry no "memory" clobber: they
// touch no object of the program, and being volatile they keep their order.
// Counts and offsets for the string instructions are passed zero-extended
// to 32 bits, so the instructions see the same values whichever register
// width they take.
#pragma once

#include <stdint.h>

namespace mirax {

inline uint8_t in_byte(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

inline void out_byte(uint16_t port, uint8_t value) { asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port)); }

// The 16-bit offset of an object of the program in its own segment.
inline uint32_t near_offset(const void* object) { return uint16_t(uintptr_t(object)); }

// REP INSB: `count` reads of `port` into the program's buffer at `target`.
inline void in_bytes(uint16_t port, uint8_t* target, uint16_t count) {
    uint32_t offset = near_offset(target);
    uint32_t left = count;
    asm volatile("cld\n\trep insb" : "+D"(offset), "+c"(left) : "d"(port) : "memory");
}

// REP OUTSB: `count` bytes of the program's data at `source` to `port`.
inline void out_bytes(uint16_t port, const uint8_t* source, uint16_t count) {
    uint32_t offset = near_offset(source);
    uint32_t left = count;
    asm volatile("cld\n\trep outsb" : "+S"(offset), "+c"(left) : "d"(port) : "memory");
}

inline uint8_t far_read(uint16_t segment, uint16_t offset) {
    uint8_t value;
    uint32_t address = offset;
    asm volatile(
        "movw %w1, %%fs\n\t"
        "movb %%fs:(%w2), %0"
        : "=q"(value)
        : "r"(segment), "bSD"(address));
    return value;
}

inline void far_write(uint16_t segment, uint16_t offset, uint8_t value) {
    uint32_t address = offset;
    asm volatile(
        "movw %w0, %%fs\n\t"
        "movb %2, %%fs:(%w1)"
        :
        : "r"(segment), "bSD"(address), "q"(value));
}

// REP MOVSB from the program's data to segment:offset. ES is lent to the
// target and given back equal to DS.
inline void far_copy_in(uint16_t segment, uint16_t offset, const uint8_t* source, uint16_t count) {
    uint32_t source_offset = near_offset(source);
    uint32_t target_offset = offset;
    uint32_t bytes = count;
    uint32_t scratch = segment;
    asm volatile(
        "movw %w3, %%es\n\t"
        "cld\n\t"
        "rep movsb\n\t"
        "movw %%ds, %w3\n\t"
        "movw %w3, %%es"
        : "+S"(source_offset), "+D"(target_offset), "+c"(bytes), "+r"(scratch)
        :
        : "memory");
}

// PUSH/POPF then PUSHF/POP: what FLAGS reads back after loading `flags`.
inline uint16_t load_flags(uint16_t flags) {
    uint16_t result;
    asm volatile(
        "pushw %w1\n\t"
        "popfw\n\t"
        "pushfw\n\t"
        "popw %w0"
        : "=r"(result)
        : "r"(flags)
        : "cc", "memory");
    return result;
}

// INT 10h with AX, BX and DX as given. A VGA BIOS may change any register,
// the upper halves included, so all of them and DS, ES are saved around it.
inline void bios_video(uint16_t ax, uint16_t bx, uint16_t dx) {
    asm volatile(
        "pushal\n\t"
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "int $0x10\n\t"
        "popw %%es\n\t"
        "popw %%ds\n\t"
        "popal"
        :
        : "a"(ax), "b"(bx), "d"(dx)
        : "cc", "memory");
}

// INT 21h AH=48h: BX = paragraphs; CF clear and AX = segment on success.
inline bool dos_allocate_block(uint16_t paragraphs, uint16_t* segment) {
    uint16_t ax = 0x4800;
    uint16_t bx = paragraphs;
    bool failed;
    asm volatile("int $0x21" : "=@ccc"(failed), "+a"(ax), "+b"(bx) : : "ecx", "edx", "cc", "memory");
    if (failed) return false;
    *segment = ax;
    return true;
}

// INT 21h AH=49h: ES = the block, given back equal to DS.
inline void dos_free_block(uint16_t segment) {
    uint16_t ax = 0x4900;
    uint32_t scratch = segment;
    asm volatile(
        "movw %w1, %%es\n\t"
        "int $0x21\n\t"
        "movw %%ds, %w1\n\t"
        "movw %w1, %%es"
        : "+a"(ax), "+r"(scratch)
        :
        : "ecx", "edx", "cc", "memory");
}

// INT 21h AH=4Ch: ends the program; DOS does not come back.
[[noreturn]] inline void dos_terminate(uint8_t return_code) {
    asm volatile("int $0x21" : : "a"(uint16_t(0x4C00 | return_code)) : "memory");
    __builtin_unreachable();
}

}  // namespace mirax
