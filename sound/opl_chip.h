// One OPL2 emulator from AdPlug behind a small interface: register writes
// in, mono 16-bit samples out as the card's line out gives them, through
// its DC-blocking coupling (sound/dc_blocker.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

namespace mirax {

constexpr const char* DEFAULT_OPL_EMULATOR = "nuked";

class OplChip {
public:
    virtual ~OplChip() = default;
    virtual void write(uint8_t reg, uint8_t value) = 0;
    // The next `samples` mono samples of the card's output.
    virtual void render(int16_t* out, size_t samples) = 0;
};

// The emulator called `name` at `rate_hz` samples per second, or nullptr
// for a name that is not in opl_emulator_names().
[[nodiscard]] std::unique_ptr<OplChip> make_opl_chip(const std::string& name, uint32_t rate_hz);
bool is_opl_emulator(const std::string& name);
// "nuked, dosbox, ken, mame": what make_opl_chip accepts.
std::string opl_emulator_names();

}  // namespace mirax
