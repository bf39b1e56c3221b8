// Code page 437, the character set of the VGA's text mode, as Unicode.
#pragma once

#include <stdint.h>

#include <string>

namespace mirax {

// The Unicode code point that code page 437 character `code` shows.
// 00h shows as a blank cell and is mapped to U+0020.
char32_t cp437_to_unicode(uint8_t code);
// The code page 437 character for a code point, or -1 if it has none.
int unicode_to_cp437(char32_t code_point);
// Appends a code point as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace mirax
