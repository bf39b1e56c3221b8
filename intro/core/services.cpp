#include "intro/core/services.h"

namespace mirax {

namespace {
// FLAGS bit 13 belongs to the I/O privilege field. An 8086 keeps bits 12..15
// set whatever is loaded, a 286 in real mode keeps them clear, and a 386 lets
// them be set and cleared in real mode. A 386 running DOS in virtual-8086
// mode (under a memory manager or a multitasker) keeps its I/O privilege
// level whatever POPF loads: at level 3, bits 12 and 13 stay set.
constexpr uint16_t FLAGS_IOPL_BIT13 = 0x2000;
constexpr uint16_t FLAGS_HIGH_NIBBLE = 0xF000;
}  // namespace

bool cpu_is_386(Pc& pc) {
    // Bit 13 must stick when loaded (rules out the 286) ...
    if ((cpu_load_flags(pc, FLAGS_IOPL_BIT13) & FLAGS_IOPL_BIT13) == 0) return false;
    // ... and bits 12..15 must not all read 1 when 0 is loaded: an 8086 or
    // 8088 always shows them set, which the first test alone would take for a
    // 386. Only that pattern is refused, as a 386 in virtual-8086 mode reads
    // back its privilege level (3000h at level 3) and must pass.
    return (cpu_load_flags(pc, 0) & FLAGS_HIGH_NIBBLE) != FLAGS_HIGH_NIBBLE;
}

bool alloc_block(Pc& pc, uint16_t paragraphs, uint16_t* segment) { return dos_allocate(pc, paragraphs, segment); }

void free_block(Pc& pc, uint16_t segment) { dos_free(pc, segment); }

void exit_program(Pc& pc, uint8_t return_code) { dos_exit(pc, return_code); }

void set_video_mode(Pc& pc, uint8_t mode) { bios_set_video_mode(pc, mode); }

void set_cursor(Pc& pc, uint8_t row, uint8_t column) { bios_set_cursor(pc, row, column); }

void wait_retrace(Pc& pc) {
    while ((port_in(pc, INPUT_STATUS_PORT) & VERTICAL_RETRACE_BIT) == 0) {
    }
    while ((port_in(pc, INPUT_STATUS_PORT) & VERTICAL_RETRACE_BIT) != 0) {
    }
}

void upload_palette(Pc& pc, const PaletteBuffer& palette, uint16_t count) {
    port_out(pc, DAC_WRITE_INDEX_PORT, 0);
    port_out_block(pc, DAC_DATA_PORT, palette.bytes, count);
}

void blank_dac(Pc& pc) {
    port_out(pc, DAC_WRITE_INDEX_PORT, 0);
    for (uint16_t i = 0; i < PALETTE_BYTES; ++i) port_out(pc, DAC_DATA_PORT, 0);
}

uint8_t read_key_port(Pc& pc) { return port_in(pc, KEYBOARD_DATA_PORT); }

void set_irq_mask(Pc& pc, uint8_t mask) { port_out(pc, IRQ_MASK_PORT, mask); }

}  // namespace mirax
