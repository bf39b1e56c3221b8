// Small drivers of the virtual PC shared by the tests.
#pragma once

#include <stdint.h>

#include "intro/core/services.h"
#include "pc/virtual_pc.h"

namespace mirax {

// Presses Esc so that frame `last_frame` is the last one.
class EscAtFrame : public PcObserver {
public:
    explicit EscAtFrame(uint32_t last_frame) : last_frame_(last_frame) {}
    void on_retrace(Pc& pc, uint32_t frames_done) override {
        if (frames_done + 1 >= last_frame_) pc.key_byte(ESC_MAKE_CODE);
    }

private:
    uint32_t last_frame_;
};

}  // namespace mirax
