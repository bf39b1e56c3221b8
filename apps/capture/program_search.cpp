/*
 * Walks the colon-separated entries of PATH in order, testing each candidate on disk and keeping
 * no result between calls.
 */
#include "apps/capture/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace mirax {

std::string find_ffmpeg() { return find_program("ffmpeg"); }

std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // `<=` lets a trailing empty entry count: for "/bin:" the second round starts at 5, the
    // string's length, and tries ".".
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = end > start ? dirs.substr(start, end - start) : std::string(".");
        const std::string candidate = dir + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return {};
}

}  // namespace mirax
