#include "intro/assets/font.h"

namespace mirax {

// Placeholder until the drawn font is generated: every glyph empty.
const uint8_t FONT[FONT_BYTES] = {};

}  // namespace mirax
