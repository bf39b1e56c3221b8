// The 80x25 colour text screen (character and attribute per cell) turned
// into things a Linux terminal or file can hold.
#pragma once

#include <stdint.h>

#include <string>

namespace mirax {

constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_ROWS = 25;
constexpr int TEXT_SCREEN_BYTES = TEXT_COLUMNS * TEXT_ROWS * 2;

// Rows 0..rows-1 as UTF-8 lines, trailing blanks removed, each ending in \n.
std::string text_screen_utf8(const uint8_t* cells, int rows = TEXT_ROWS);
// The same rows with the attributes as ANSI colour sequences; every line
// ends with a reset, so the terminal is left in its own colours.
std::string text_screen_ansi(const uint8_t* cells, int rows = TEXT_ROWS);

}  // namespace mirax
