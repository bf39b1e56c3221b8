// Finding a program as the shell would: the first executable regular file
// of that name in the directories of PATH.
#pragma once

#include <string>

namespace mirax {

// The full path of `name` on PATH (or in /usr/bin:/bin when PATH is not
// set; an empty entry is the current directory), or empty.
std::string find_program(const std::string& name);

// The full path of the ffmpeg program on PATH, or empty.
std::string find_ffmpeg();

}  // namespace mirax
