/*
 * Wraps AdPlug's emulators so that callers get mono samples with the DC removed. One table pairs
 * each accepted name with a function that builds its chip; the lookup, the name check and the name
 * list all walk it, so they cannot disagree. Register writes go straight to the emulator, while
 * rendering pulls samples from it, mixes two channels to one where needed and filters the result
 * in place.
 */
#include "sound/opl_chip.h"

#include <adplug/emuopl.h>
#include <adplug/kemuopl.h>
#include <adplug/nemuopl.h>
#include <adplug/wemuopl.h>

#include <vector>

#include "sound/dc_blocker.h"
#include "sound/stereo_mix.h"

namespace mirax {

namespace {

// Renders through a stereo scratch buffer in pieces of this many samples.
constexpr size_t STEREO_CHUNK_SAMPLES = 1024;

// The emulator's output through the card's coupling capacitor.
class AdplugChip : public OplChip {
public:
    AdplugChip(std::unique_ptr<Copl> chip, bool stereo, int rate_hz)
        : chip_(std::move(chip)), stereo_(stereo), output_stage_(uint32_t(rate_hz)) {
        // Two shorts per sample, left and right; a mono emulator writes straight into the caller's
        // buffer and leaves this empty.
        if (stereo_) scratch_.resize(2 * STEREO_CHUNK_SAMPLES);
    }

    void write(uint8_t reg, uint8_t value) override { chip_->write(reg, value); }

    void render(int16_t* out, size_t samples) override {
        while (samples > 0) {
            // A stereo piece must fit the scratch buffer: 2500 samples go as 1024, 1024 and 452.
            // The mono limit of 2^20 keeps the count within int for update().
            size_t n = stereo_ ? std::min(samples, STEREO_CHUNK_SAMPLES) : std::min<size_t>(samples, 1 << 20);
            if (stereo_) {
                chip_->update(scratch_.data(), int(n));
                mix_stereo_to_mono(scratch_.data(), out, n);
            } else {
                chip_->update(out, int(n));
            }
            // The filter carries its state from one piece to the next, so where the pieces are cut
            // does not change the result.
            output_stage_.process(out, n);
            out += n;
            samples -= n;
        }
    }

private:
    std::unique_ptr<Copl> chip_;
    bool stereo_ = false;
    std::vector<short> scratch_;
    DcBlocker output_stage_;
};

struct Emulator {
    const char* name;
    std::unique_ptr<OplChip> (*make)(int rate);
};

// Nuked OPL3 (the most accurate), DOSBox's core, Ken Silverman's and MAME's.
// Ken's core keeps global state: one instance per process at a time.
const Emulator EMULATORS[] = {
    {"nuked",
     [](int rate) -> std::unique_ptr<OplChip> {
         return std::make_unique<AdplugChip>(std::make_unique<CNemuopl>(rate), true, rate);
     }},
    {"dosbox",
     [](int rate) -> std::unique_ptr<OplChip> {
         return std::make_unique<AdplugChip>(std::make_unique<CWemuopl>(rate, true, false), false, rate);
     }},
    {"ken",
     [](int rate) -> std::unique_ptr<OplChip> {
         return std::make_unique<AdplugChip>(std::make_unique<CKemuopl>(rate, true, false), false, rate);
     }},
    {"mame",
     [](int rate) -> std::unique_ptr<OplChip> {
         auto chip = std::make_unique<CEmuopl>(rate, true, false);
         chip->settype(Copl::TYPE_OPL2);  // it starts as two chips
         return std::make_unique<AdplugChip>(std::move(chip), false, rate);
     }},
};

}  // namespace

std::unique_ptr<OplChip> make_opl_chip(const std::string& name, uint32_t rate_hz) {
    for (const Emulator& e : EMULATORS) {
        // The match is exact and case-sensitive: "Nuked" finds nothing and gives nullptr.
        if (name == e.name) return e.make(int(rate_hz));
    }
    return nullptr;
}

bool is_opl_emulator(const std::string& name) {
    for (const Emulator& e : EMULATORS) {
        if (name == e.name) return true;
    }
    return false;
}

std::string opl_emulator_names() {
    std::string names;
    for (const Emulator& e : EMULATORS) {
        if (!names.empty()) names += ", ";
        names += e.name;
    }
    return names;
}

}  // namespace mirax
