/*
 * Programs the sound chip through one delayed register write, on which instrument loading, pitch
 * setting and the reset are all built.
 */
#include "intro/music/fm_chip.h"

#include "intro/assets/instruments.h"

namespace mirax {

void fm_write(Pc& pc, uint8_t reg, uint8_t value) {
    // The index must go out first, because the data port writes whichever register was selected
    // last.
    port_out(pc, FM_INDEX_PORT, reg);
    port_in_repeat(pc, FM_INDEX_PORT, FM_INDEX_WAIT_READS);
    port_out(pc, FM_DATA_PORT, value);
    port_in_repeat(pc, FM_DATA_PORT, FM_DATA_WAIT_READS);
}

void fm_write_pair(Pc& pc, uint8_t reg, uint8_t first, uint8_t second) {
    fm_write(pc, reg, first);
    fm_write(pc, static_cast<uint8_t>(reg + FM_CARRIER_STEP), second);
}

void load_instrument(Pc& pc, uint8_t channel, const uint8_t* record) {
    const uint8_t m = MODULATOR_REGISTER[channel];
    // 20h, 40h, 60h, 80h, E0h: the groups lie 20h apart, except E0h.
    static const uint8_t GROUP_STEP[5] = {0x00, 0x20, 0x40, 0x60, 0xC0};
    for (uint8_t g = 0; g < 5; ++g) {
        // Record bytes 0..9 are modulator and carrier pairs: group 1 sends bytes 2 and 3 to m +
        // 20h and m + 23h.
        fm_write_pair(pc, static_cast<uint8_t>(m + GROUP_STEP[g]), record[2 * g], record[2 * g + 1]);
    }
    fm_write(pc, static_cast<uint8_t>(FM_FEEDBACK_REGISTER + channel), record[10]);
}

void set_frequency(Pc& pc, uint8_t channel, uint16_t word) {
    fm_write(pc, static_cast<uint8_t>(FM_FNUMBER_REGISTER + channel), static_cast<uint8_t>(word & 0xFF));
    fm_write(pc, static_cast<uint8_t>(FM_KEY_BLOCK_REGISTER + channel), static_cast<uint8_t>(word >> 8));
}

void fm_reset(Pc& pc) {
    // Comes before the instruments, since the chip ignores their E0h waveform choices until this
    // bit is set.
    fm_write(pc, FM_TEST_REGISTER, FM_WAVEFORM_SELECT_ENABLE);
    fm_write(pc, FM_CSM_REGISTER, 0x00);
    fm_write(pc, FM_RHYTHM_REGISTER, 0x00);
    for (uint8_t c = 0; c < INSTRUMENT_COUNT; ++c) {
        // The references are byte offsets into the bank, not record numbers.
        load_instrument(pc, c, &INSTRUMENT_BANK[INSTRUMENT_REFERENCES[c]]);
        set_frequency(pc, c, FREQUENCY_KEY_OFF);
    }
}

}  // namespace mirax
