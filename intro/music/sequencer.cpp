#include "intro/music/sequencer.h"

namespace mirax {

void sequencer_tick(Sequencer& sequencer, Pc& pc, PaletteBuffer& palette) {
    (void)pc;
    (void)palette;
    if (sequencer.row_timer == 0) {
        sequencer.row_timer = 7;
    } else {
        --sequencer.row_timer;
    }
}

}  // namespace mirax
