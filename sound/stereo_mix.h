// Nuked OPL3 always renders stereo, and its two sides differ slightly even
// for OPL2 writes; the card's mono is their mean, rounded down, as AdPlug
// mixes them. Header-only and freestanding: the emulators behind OplChip
// (sound/opl_chip.cpp) and the page's sound module (web/sound_chip.cpp)
// both mix with it.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace mirax {

// `samples` stereo pairs (left, right, ...) to `samples` mono samples.
inline void mix_stereo_to_mono(const int16_t* stereo, int16_t* mono, size_t samples) {
    for (size_t i = 0; i < samples; ++i) mono[i] = int16_t((int32_t(stereo[2 * i]) + stereo[2 * i + 1]) >> 1);
}

}  // namespace mirax
