// Saving the text screen left after shutdown.
#pragma once

#include <stdint.h>

#include <string>

namespace mirax {

// Writes the 4000 bytes of the text screen to `path` in the form its
// extension names: .bin (raw cells), .txt (UTF-8), .ans (ANSI colours) or
// .png (rendered). Returns an empty string or the error.
[[nodiscard]] std::string write_exit_screen_file(const std::string& path, const uint8_t* cells);
// "" when `path` has one of those extensions, else the usage error.
[[nodiscard]] std::string exit_screen_format_error(const std::string& path);

}  // namespace mirax
