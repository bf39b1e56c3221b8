// How a generator fails on a bad source: it throws Failure with a message
// that names the file and, where there is one, the line; its main prints the
// message and exits 1 before writing anything.
#pragma once

#include <string>

namespace generator {

struct Failure {
    std::string message;
};

// Throws "PATH:LINE: WHAT".
[[noreturn]] inline void fail_at(const std::string& path, int line, const std::string& what) {
    throw Failure{path + ":" + std::to_string(line) + ": " + what};
}

// Throws "PATH: WHAT", for a fault of the whole file (it cannot be read, or
// a binary source is not what it must be).
[[noreturn]] inline void fail_in(const std::string& path, const std::string& what) {
    throw Failure{path + ": " + what};
}

}  // namespace generator
