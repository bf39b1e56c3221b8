// The keys a browser names in KeyboardEvent.code, as USB HID keyboard usage
// ids (the numbering the keyboard's scan-code table is written in).
#pragma once

namespace mirax {

// The usage id of the key `dom_code` names ("KeyA", "Digit1", "Escape",
// ...), or 0 for a name that is not a key of a PC keyboard.
int dom_code_to_usb_usage(const char* dom_code);

}  // namespace mirax
