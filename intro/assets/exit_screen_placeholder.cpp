#include "intro/assets/exit_screen.h"

namespace mirax {

// Placeholder until the credits are generated: a blank screen.
const uint8_t EXIT_SCREEN[EXIT_SCREEN_BYTES] = {};

}  // namespace mirax
