// The main of every generator: it checks the argument count, runs the
// generator's work, and turns a Failure (a refused source, or a file that
// could not be read or written) into its message and the exit status. The
// work writes its outputs last, through write_output, so that a refused or
// failed run leaves nothing behind.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "files/replace_file.h"
#include "tools/generator_failure.h"

namespace generator {

using Arguments = std::vector<std::string>;

// Runs `work` on the arguments after the program's name when there are
// `min_count` to `max_count` of them, and returns 0. Otherwise prints
// "usage: USAGE" and returns 2; a Failure from the work is printed as it is
// ("PATH:LINE: WHAT") on standard error, and the status is 1.
inline int run(int argc, char** argv, const char* usage, int min_count, int max_count,
               const std::function<void(const Arguments&)>& work) {
    if (argc < min_count + 1 || argc > max_count + 1) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return 2;
    }
    try {
        work(Arguments(argv + 1, argv + argc));
    } catch (const Failure& failure) {
        std::fprintf(stderr, "%s\n", failure.message.c_str());
        return 1;
    }
    return 0;
}

// The same for exactly `count` arguments.
inline int run(int argc, char** argv, const char* usage, int count, const std::function<void(const Arguments&)>& work) {
    return run(argc, argv, usage, count, count, work);
}

// Writes `text` to `path` through the one replace-by-rename writer; throws
// Failure with its message when it cannot.
inline void write_output(const std::string& path, const std::string& text) {
    const std::string error = mirax::write_file_replacing(path, text);
    if (!error.empty()) throw Failure{error};
}

}  // namespace generator
