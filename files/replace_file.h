// Files that appear whole or not at all: written under a temporary name in
// the same directory, then renamed over the target.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace mirax {

// The temporary name to write `path` under (same directory, so the rename
// cannot cross file systems).
std::string temporary_name_for(const std::string& path);
// Renames `temporary` to `path`; on failure removes `temporary` and returns
// the error.
std::string commit_temporary(const std::string& temporary, const std::string& path);
// Writes `bytes` to `path` through a temporary name; returns the error.
std::string write_file_replacing(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace mirax
