// Collects the OPL2 register writes of a virtual PC, in order.
#pragma once

#include <stdint.h>

#include <vector>

#include "pc/virtual_pc.h"

namespace mirax {

struct OplWrite {
    uint8_t reg = 0;
    uint8_t value = 0;
    bool operator==(const OplWrite&) const = default;
};

class OplLog : public PcObserver {
public:
    void on_opl_write(uint32_t frame, uint8_t reg, uint8_t value) override {
        (void)frame;
        writes.push_back({reg, value});
    }
    std::vector<OplWrite> writes;
};

}  // namespace mirax
