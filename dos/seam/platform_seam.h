// The platform seam on a real-mode PC, defined inline so that each access
// compiles to the instructions it stands for: port instructions, far memory
// through FS and GS, BIOS int 10h and DOS int 21h. The row operations are
// tight 16-bit loops; a frame of the intro is mostly these loops.
//
// `Pc` and the hooks that let the test builds watch port reads and the exit
// come from dos_machine.h, which the build picks from dos/plain or
// dos/probe.
#pragma once

#include <stdint.h>

#include "dos/real_mode.h"
#include "dos_machine.h"

namespace mirax {

inline uint8_t port_in(Pc& pc, uint16_t port) {
    uint8_t value = in_byte(port);
    if (port_is_observed(port)) value = observe_port_in(pc, port, value);
    return value;
}

inline void port_out(Pc&, uint16_t port, uint8_t value) { out_byte(port, value); }

inline void port_in_repeat(Pc& pc, uint16_t port, uint16_t count) {
    if (port_is_observed(port)) {
        for (uint16_t i = 0; i < count; ++i) (void)port_in(pc, port);
        return;
    }
    while (count != 0) {
        uint16_t chunk = count < PORT_SINK_BYTES ? count : PORT_SINK_BYTES;
        in_bytes(port, pc.port_sink, chunk);
        count = uint16_t(count - chunk);
    }
}

inline void port_out_block(Pc&, uint16_t port, const uint8_t* source, uint16_t count) {
    out_bytes(port, source, count);
}

inline uint8_t mem_read(Pc&, uint16_t segment, uint16_t offset) { return far_read(segment, offset); }

inline void mem_write(Pc&, uint16_t segment, uint16_t offset, uint8_t value) { far_write(segment, offset, value); }

inline void mem_copy_in(Pc&, uint16_t segment, uint16_t offset, const uint8_t* source, uint16_t count) {
    far_copy_in(segment, offset, source, count);
}

inline void mem_gather(Pc&, uint16_t target_segment, uint16_t source_segment, uint16_t offset,
                       const int16_t* displacements, uint16_t count) {
    // Two cells per step into one word store: ES:DI walks the target, DS:SI
    // the table, and each source is FS:(BX + DI), a 16-bit sum that wraps
    // as the offsets do. ES is given back equal to DS.
    uint32_t table = near_offset(displacements);
    uint32_t target = offset;
    uint32_t pairs = count >> 1;
    uint32_t segments = uint32_t(target_segment) | uint32_t(source_segment) << 16;
    uint32_t scratch;
    if (pairs != 0) {
        asm volatile(
            "movw %w[segments], %%es\n\t"
            "shrl $16, %[segments]\n\t"
            "movw %w[segments], %%fs\n"
            "1:\n\t"
            "movw (%w[table]), %w[scratch]\n\t"
            "movb %%fs:(%w[scratch],%w[target]), %%al\n\t"
            "movw 2(%w[table]), %w[scratch]\n\t"
            "movb %%fs:1(%w[scratch],%w[target]), %%ah\n\t"
            "addw $4, %w[table]\n\t"
            "stosw\n\t"
            "loop 1b\n\t"
            "movw %%ds, %w[scratch]\n\t"
            "movw %w[scratch], %%es"
            : [table] "+S"(table), [target] "+D"(target),
              "+c"(pairs), [segments] "+a"(segments), [scratch] "=&b"(scratch)
            :
            : "cc", "memory");
    }
    if (count & 1) {
        uint16_t last = uint16_t(target);
        far_write(target_segment, last, far_read(source_segment, uint16_t(last + displacements[count - 1])));
    }
}

inline void mem_gather_clamped(Pc&, uint16_t target_segment, uint16_t source_segment, uint16_t offset,
                               const int16_t* displacements, uint16_t count, uint16_t source_limit) {
    // One cell per step: BX = DI + displacement (16-bit LEA), replaced by DI
    // at or above the limit, then FS:BX to ES:DI.
    uint32_t table = near_offset(displacements);
    uint32_t target = offset;
    uint32_t cells = count;
    uint32_t source = source_segment;
    uint32_t value = target_segment;
    if (cells == 0) return;
    asm volatile(
        "movw %w[value], %%es\n\t"
        "movw %w[source], %%fs\n"
        "1:\n\t"
        "movw (%w[table]), %w[source]\n\t"
        "leaw (%w[source],%w[target]), %w[source]\n\t"
        "cmpw %w[limit], %w[source]\n\t"
        "jb 2f\n\t"
        "movw %w[target], %w[source]\n"
        "2:\n\t"
        "movb %%fs:(%w[source]), %%al\n\t"
        "stosb\n\t"
        "addw $2, %w[table]\n\t"
        "loop 1b\n\t"
        "movw %%ds, %w[source]\n\t"
        "movw %w[source], %%es"
        : [table] "+S"(table), [target] "+D"(target), "+c"(cells), [source] "+b"(source), [value] "+a"(value)
        : [limit] "d"(uint32_t(source_limit))
        : "cc", "memory");
}

namespace seam_detail {

// The bits that every value in first..last has set: the part of `first`
// above the highest bit in which first and last differ.
constexpr uint8_t common_set_bits(uint8_t first, uint8_t last) {
    uint8_t differ = uint8_t(first ^ last);
    differ = uint8_t(differ | differ >> 1);
    differ = uint8_t(differ | differ >> 2);
    differ = uint8_t(differ | differ >> 4);
    return uint8_t(first & ~differ);
}

inline void step_bytes(uint16_t segment, uint16_t mirror_segment, uint16_t offset, uint16_t count, ByteStep step) {
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t at = uint16_t(offset + i);
        uint8_t value = far_read(segment, at);
        if (value < step.first || value > step.last) continue;
        value = value == step.wrap ? uint8_t(step.wrap_base + (at & 7)) : uint8_t(value + 1);
        far_write(mirror_segment, at, value);
        far_write(segment, at, value);
    }
}

}  // namespace seam_detail

inline void mem_step_row(Pc&, uint16_t segment, uint16_t mirror_segment, uint16_t offset, uint16_t count,
                         ByteStep step) {
    if (step.first > step.last) return;
    // A group of four bytes in none of which any bit common to first..last
    // is set holds nothing to step and is passed over with one test; only
    // the other groups are looked at byte by byte. Without common bits
    // every byte is looked at.
    const uint8_t common = seam_detail::common_set_bits(step.first, step.last);
    uint16_t quads = common != 0 ? uint16_t(count >> 2) : 0;
    uint32_t at = offset;
    if (quads != 0) {
        uint32_t groups = quads;
        uint32_t mask = common * 0x01010101u;
        uint32_t segments = uint32_t(segment) | uint32_t(mirror_segment) << 16;
        // DL first, DH last, BL wrap, BH wrap_base; FS the segment, GS the
        // mirror; SI the offset; AL the byte.
        uint32_t limits = uint32_t(step.first) | uint32_t(step.last) << 8;
        uint32_t wraps = uint32_t(step.wrap) | uint32_t(step.wrap_base) << 8;
        asm volatile(
            "movw %w[segments], %%fs\n\t"
            "shrl $16, %[segments]\n\t"
            "movw %w[segments], %%gs\n"
            "8:\n\t"
            "testl %[mask], %%fs:(%w[at])\n\t"
            "jz 7f\n\t"
            ".irp k,0,1,2,3\n\t"
            "movb %%fs:\\k(%w[at]), %%al\n\t"
            "cmpb %%dl, %%al\n\t"
            "jb 1f\n\t"
            "cmpb %%dh, %%al\n\t"
            "ja 1f\n\t"
            "cmpb %%bl, %%al\n\t"
            "jne 2f\n\t"
            "leaw \\k(%w[at]), %%ax\n\t"
            "andb $7, %%al\n\t"
            "addb %%bh, %%al\n\t"
            "jmp 3f\n"
            "2:\n\t"
            "incb %%al\n"
            "3:\n\t"
            "movb %%al, %%gs:\\k(%w[at])\n\t"
            "movb %%al, %%fs:\\k(%w[at])\n"
            "1:\n\t"
            ".endr\n"
            "7:\n\t"
            "addw $4, %w[at]\n\t"
            "decw %w[groups]\n\t"
            "jnz 8b"
            : [at] "+S"(at), [groups] "+c"(groups), [segments] "+a"(segments)
            : [mask] "D"(mask), "d"(limits), "b"(wraps)
            : "cc");
    }
    uint16_t done = uint16_t(quads * 4);
    seam_detail::step_bytes(segment, mirror_segment, uint16_t(at), uint16_t(count - done), step);
}

inline uint16_t cpu_load_flags(Pc&, uint16_t flags) { return load_flags(flags); }

inline void bios_set_video_mode(Pc&, uint8_t mode) {
    // INT 10h AH=00h: AL = mode.
    bios_video(uint16_t(mode), 0, 0);
}

inline void bios_set_cursor(Pc&, uint8_t row, uint8_t column) {
    // INT 10h AH=02h: BH = page 0, DH = row, DL = column.
    bios_video(0x0200, 0, uint16_t(row << 8 | column));
}

inline bool dos_allocate(Pc&, uint16_t paragraphs, uint16_t* segment) {
    return dos_allocate_block(paragraphs, segment);
}

inline void dos_free(Pc&, uint16_t segment) { dos_free_block(segment); }

inline void dos_exit(Pc& pc, uint8_t return_code) {
    observe_exit(pc);
    dos_terminate(return_code);
}

}  // namespace mirax
