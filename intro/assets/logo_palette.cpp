#include "intro/assets/logo.h"

namespace mirax {

// Red, green, blue of colours 82..178, entry e for colour 82 + e.
// One row a group, as the comments name them.
// clang-format off
const uint8_t LOGO_PALETTE[LOGO_PALETTE_BYTES] = {
    // 82: black, never drawn
    0, 0, 0,
    // 83: light letter outline
    18, 19, 56,
    // 84: dark letter outline
    3, 3, 31,
    // 85..87: dark blues for single pixels
    0, 0, 22, 0, 0, 19, 0, 0, 16,
    // 88..97: the top logo's rule, blue to pale
    0, 0, 42, 1, 1, 44, 4, 4, 46, 7, 7, 49, 11, 11, 51, 14, 14, 53,
    18, 18, 56, 22, 22, 58, 27, 27, 60, 32, 32, 63,
    // 98..114: sheen, rising
    0, 0, 16, 0, 0, 19, 0, 0, 22, 0, 0, 24, 0, 0, 27, 0, 0, 30,
    0, 0, 33, 0, 0, 36, 0, 0, 39, 0, 0, 42, 0, 0, 45, 0, 0, 48,
    0, 0, 51, 0, 0, 54, 0, 0, 57, 0, 0, 60, 0, 0, 63,
    // 115..129: sheen, falling
    0, 0, 59, 0, 0, 56, 0, 0, 53, 0, 0, 50, 0, 0, 47, 0, 0, 44,
    0, 0, 41, 0, 0, 38, 0, 0, 34, 0, 0, 31, 0, 0, 28, 0, 0, 25,
    0, 0, 22, 0, 0, 19, 0, 0, 16,
    // 130..146: sheen, rising
    0, 0, 16, 0, 0, 19, 0, 0, 22, 0, 0, 24, 0, 0, 27, 0, 0, 30,
    0, 0, 33, 0, 0, 36, 0, 0, 39, 0, 0, 42, 0, 0, 45, 0, 0, 48,
    0, 0, 51, 0, 0, 54, 0, 0, 57, 0, 0, 60, 0, 0, 63,
    // 147..155: sheen, falling part of the way
    0, 0, 59, 0, 0, 56, 0, 0, 53, 0, 0, 50, 0, 0, 47, 0, 0, 44,
    0, 0, 41, 0, 0, 38, 0, 0, 34,
    // 156..157: letter faces, darkest
    0, 0, 42, 0, 0, 42,
    // 158..178: letter faces, blue to pale
    2, 2, 43, 3, 3, 44, 5, 5, 44, 6, 6, 45, 8, 8, 46, 10, 10, 47,
    12, 12, 47, 13, 13, 48, 15, 15, 49, 17, 17, 49, 19, 19, 50, 21, 21, 51,
    23, 23, 51, 25, 25, 52, 27, 27, 53, 30, 30, 54, 32, 32, 54, 34, 34, 55,
    36, 36, 56, 39, 39, 56, 41, 41, 57,
};
// clang-format on

}  // namespace mirax
