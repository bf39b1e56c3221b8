// The FM chip (YM3812, OPL2) at the AdLib ports: register writes with their
// settling reads, instrument loading, frequency words and the chip set-up.
#pragma once

#include <stdint.h>

#include "intro/core/platform.h"

namespace mirax {

// 388h selects a register (index), 389h writes the selected register (data).
constexpr uint16_t FM_INDEX_PORT = 0x388;
constexpr uint16_t FM_DATA_PORT = 0x389;

void fm_write(Pc& pc, uint8_t reg, uint8_t value);
void set_frequency(Pc& pc, uint8_t channel, uint16_t word);
void fm_reset(Pc& pc);

}  // namespace mirax
