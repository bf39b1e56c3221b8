// The few real-mode instructions the DOS build needs, as inline functions.
#pragma once

#include <stdint.h>

namespace mirax {

inline uint8_t in_byte(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

inline void out_byte(uint16_t port, uint8_t value) {
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

inline uint8_t far_read(uint16_t segment, uint16_t offset) {
    uint8_t value;
    uint32_t address = offset;
    asm volatile(
        "movw %w1, %%fs\n\t"
        "movb %%fs:(%2), %0"
        : "=q"(value)
        : "r"(segment), "r"(address)
        : "memory");
    return value;
}

inline void far_write(uint16_t segment, uint16_t offset, uint8_t value) {
    uint32_t address = offset;
    asm volatile(
        "movw %w0, %%fs\n\t"
        "movb %2, %%fs:(%1)"
        :
        : "r"(segment), "r"(address), "q"(value)
        : "memory");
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

// INT 21h AH=4Ch: ends the program; DOS does not come back.
[[noreturn]] inline void dos_terminate(uint8_t return_code) {
    asm volatile("int $0x21" : : "a"(uint16_t(0x4C00 | return_code)) : "memory");
    __builtin_unreachable();
}

}  // namespace mirax
