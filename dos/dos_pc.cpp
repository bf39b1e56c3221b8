// The platform seam on a real-mode PC: port instructions, BIOS int 10h,
// DOS int 21h and far memory through FS.
//
// The compiler keeps DS = ES = SS = the program's segment and never uses FS
// or GS itself, so FS can point anywhere between two accesses. Offsets are
// zero-extended into 32-bit registers: a 386 in real mode faults on an
// effective address above FFFFh, and none is ever formed.
#include "dos/dos_pc.h"

#include "dos/real_mode.h"

namespace mirax {

uint8_t port_in(Pc& pc, uint16_t port) {
    uint8_t value = in_byte(port);
#ifdef MIRAX_DOS_PROBE
    value = pc.probe.on_port_in(port, value);
#else
    (void)pc;
#endif
    return value;
}

void port_out(Pc&, uint16_t port, uint8_t value) { out_byte(port, value); }

uint8_t mem_read(Pc&, uint16_t segment, uint16_t offset) { return far_read(segment, offset); }

void mem_write(Pc&, uint16_t segment, uint16_t offset, uint8_t value) {
    far_write(segment, offset, value);
}

void mem_copy_in(Pc&, uint16_t segment, uint16_t offset, const uint8_t* source, uint16_t count) {
    // REP MOVSB copies DS:SI to ES:DI; ES is lent to the target and given back.
    uint32_t source_offset = uint16_t(uintptr_t(source));
    uint32_t target_offset = offset;
    uint32_t bytes = count;
    asm volatile(
        "pushw %%es\n\t"
        "movw %w3, %%es\n\t"
        "cld\n\t"
        "rep movsb\n\t"
        "popw %%es"
        : "+S"(source_offset), "+D"(target_offset), "+c"(bytes)
        : "r"(segment)
        : "memory");
}

uint16_t cpu_load_flags(Pc&, uint16_t flags) {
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

void bios_set_video_mode(Pc&, uint8_t mode) {
    // INT 10h AH=00h: AL = mode.
    bios_video(uint16_t(mode), 0, 0);
}

void bios_set_cursor(Pc&, uint8_t row, uint8_t column) {
    // INT 10h AH=02h: BH = page 0, DH = row, DL = column.
    bios_video(0x0200, 0, uint16_t(row << 8 | column));
}

bool dos_allocate(Pc&, uint16_t paragraphs, uint16_t* segment) {
    // INT 21h AH=48h: BX = paragraphs; CF clear and AX = segment on success.
    uint16_t ax = 0x4800;
    uint16_t bx = paragraphs;
    bool failed;
    asm volatile("int $0x21" : "=@ccc"(failed), "+a"(ax), "+b"(bx) : : "ecx", "edx", "cc", "memory");
    if (failed) return false;
    *segment = ax;
    return true;
}

void dos_free(Pc&, uint16_t segment) {
    // INT 21h AH=49h: ES = the block.
    uint16_t ax = 0x4900;
    asm volatile(
        "pushw %%es\n\t"
        "movw %w1, %%es\n\t"
        "int $0x21\n\t"
        "popw %%es"
        : "+a"(ax)
        : "r"(segment)
        : "ecx", "edx", "cc", "memory");
}

void dos_exit(Pc& pc, uint8_t return_code) {
#ifdef MIRAX_DOS_PROBE
    pc.probe.on_exit();
#else
    (void)pc;
#endif
    dos_terminate(return_code);
}

}  // namespace mirax
