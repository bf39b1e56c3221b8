// The platform seam on the virtual PC: every function of
// intro/core/platform.h as a call of the model, so each access goes through
// its ownership and port rules. The intro library links this file; the
// model itself (pc/virtual_pc.cpp) does not need it.
#include "pc/virtual_pc.h"

namespace mirax {

uint8_t port_in(Pc& pc, uint16_t port) { return pc.in(port); }
void port_out(Pc& pc, uint16_t port, uint8_t value) { pc.out(port, value); }
// The bytes are dropped, but the reads still matter: each one goes through the model, so it
// counts, toggles the retrace state or calls the observer just as a single port_in would.
void port_in_repeat(Pc& pc, uint16_t port, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) (void)pc.in(port);
}
void port_out_block(Pc& pc, uint16_t port, const uint8_t* source, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) pc.out(port, source[i]);
}
uint8_t mem_read(Pc& pc, uint16_t segment, uint16_t offset) { return pc.read(segment, offset); }
void mem_write(Pc& pc, uint16_t segment, uint16_t offset, uint8_t value) { pc.write(segment, offset, value); }
void mem_copy_in(Pc& pc, uint16_t segment, uint16_t offset, const uint8_t* source, uint16_t count) {
    // The cast keeps the offset in 16 bits, so a run that passes FFFFh goes on at 0000h of the
    // same segment.
    for (uint16_t i = 0; i < count; ++i) pc.write(segment, uint16_t(offset + i), source[i]);
}
void mem_gather(Pc& pc, uint16_t target_segment, uint16_t source_segment, uint16_t offset, const int16_t* displacements,
                uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t target = uint16_t(offset + i);
        // Each displacement is relative to the byte being written: at target 1000, a displacement
        // of -320 reads offset 680. Bytes go in ascending order, one read then one write, so with
        // equal segments a later read can see a byte already written here.
        pc.write(target_segment, target, pc.read(source_segment, uint16_t(target + displacements[i])));
    }
}
void mem_gather_clamped(Pc& pc, uint16_t target_segment, uint16_t source_segment, uint16_t offset,
                        const int16_t* displacements, uint16_t count, uint16_t source_limit) {
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t target = uint16_t(offset + i);
        uint16_t source = uint16_t(target + displacements[i]);
        // One unsigned compare catches both ends, because a source before offset 0 wraps high:
        // target 5 with displacement -10 gives 65531. A source at or past the limit falls back to
        // the target's own offset.
        if (source >= source_limit) source = target;
        pc.write(target_segment, target, pc.read(source_segment, source));
    }
}
void mem_step_row(Pc& pc, uint16_t segment, uint16_t mirror_segment, uint16_t offset, uint16_t count, ByteStep step) {
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t at = uint16_t(offset + i);
        uint8_t value = pc.read(segment, at);
        // Bytes outside first..last stay untouched in both segments.
        if (value < step.first || value > step.last) continue;
        // The wrap value restarts at wrap_base plus the low three bits of the offset, so
        // neighbours restart at different values: offset 0123h adds 3.
        value = value == step.wrap ? uint8_t(step.wrap_base + (at & 7)) : uint8_t(value + 1);
        pc.write(mirror_segment, at, value);
        pc.write(segment, at, value);
    }
}
uint16_t cpu_load_flags(Pc& pc, uint16_t flags) { return pc.load_flags(flags); }
void bios_set_video_mode(Pc& pc, uint8_t mode) { pc.set_mode(mode); }
void bios_set_cursor(Pc& pc, uint8_t row, uint8_t column) { pc.set_cursor(row, column); }
bool dos_allocate(Pc& pc, uint16_t paragraphs, uint16_t* segment) { return pc.allocate(paragraphs, segment); }
void dos_free(Pc& pc, uint16_t segment) { pc.free(segment); }
void dos_exit(Pc& pc, uint8_t return_code) { pc.exit(return_code); }

}  // namespace mirax
