// PC keyboard scan codes (set 1, as the keyboard controller hands them to
// port 60h) for the keys of a USB-style keyboard.
#pragma once

#include <stdint.h>

namespace mirax {

constexpr uint8_t SCAN_BREAK_BIT = 0x80;  // set in the code sent on release
// Left and right Alt give the same make code in set 1.
constexpr uint8_t ALT_MAKE_CODE = 0x38;

// The set-1 make code for a USB HID usage id (SDL scancodes use the same
// numbers), or 0 when the key has no one-byte set-1 code.
uint8_t usb_usage_to_set1(int usage);

}  // namespace mirax
