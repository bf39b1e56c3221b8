/*
 * Makes lost output count as failure: a failed flush or an earlier stream error overrides the
 * caller's status.
 */
#include "files/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mirax {

int finish_standard_output(const char* program, int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program, std::strerror(errno));
        return 1;
    }
    return status;
}

}  // namespace mirax
