#include "intro/music/fm_chip.h"

namespace mirax {

void fm_write(Pc& pc, uint8_t reg, uint8_t value) {
    port_out(pc, FM_INDEX_PORT, reg);
    for (uint8_t i = 0; i < 7; ++i) (void)port_in(pc, FM_INDEX_PORT);
    port_out(pc, FM_DATA_PORT, value);
    for (uint8_t i = 0; i < 30; ++i) (void)port_in(pc, FM_DATA_PORT);
}

void set_frequency(Pc& pc, uint8_t channel, uint16_t word) {
    fm_write(pc, static_cast<uint8_t>(0xA0 + channel), static_cast<uint8_t>(word & 0xFF));
    fm_write(pc, static_cast<uint8_t>(0xB0 + channel), static_cast<uint8_t>(word >> 8));
}

void fm_reset(Pc& pc) {
    fm_write(pc, 0x01, 0x20);
    fm_write(pc, 0x08, 0x00);
    fm_write(pc, 0xBD, 0x00);
    for (uint8_t c = 0; c < 8; ++c) set_frequency(pc, c, 0);
}

}  // namespace mirax
