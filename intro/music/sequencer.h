// The sequencer: plays the eight tracks of the tune, one row every eighth
// frame, and flashes each channel's colour on every event.
#pragma once

#include <stdint.h>

#include "intro/core/palette_buffer.h"
#include "intro/core/platform.h"

namespace mirax {

struct Sequencer {
    uint16_t row_timer = 0;
};

void sequencer_tick(Sequencer& sequencer, Pc& pc, PaletteBuffer& palette);

}  // namespace mirax
