#include "intro/assets/note_table.h"

namespace mirax {

const uint16_t NOTE_TABLE[NOTE_TABLE_WORDS] = {
    0x216B, 0x2181, 0x2198, 0x21B0, 0x21CA, 0x21E5, 0x2202,  // C# D D# E E# F# G
    0x2220, 0x2241, 0x2263, 0x2287, 0x2364, 0x03E8,          // G# A A# B (hi) rest
};

}  // namespace mirax
