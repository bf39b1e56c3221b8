// Frequency words of the tune's pitches, in block 0: F-number in bits 9..0,
// key-on in bit 13. A note byte's high nibble adds the block.
#pragma once

#include <stdint.h>

namespace mirax {

constexpr uint8_t NOTE_TABLE_WORDS = 13;
constexpr uint8_t REST_INDEX = 12;  // key-on bit clear: the channel stays silent

// 0..10 C sharp to B in equal-tempered semitones, 11 about five semitones
// above B, 12 the rest.
extern const uint16_t NOTE_TABLE[NOTE_TABLE_WORDS];

}  // namespace mirax
