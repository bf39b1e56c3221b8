// hdrstamp: writes the allocation limits and the signature into the MZ
// header of mirax.exe in the current directory.
#include <errno.h>
#include <signal.h>

#include <cstdio>
#include <cstring>

#include "stamper/stamp_file.h"

namespace mirax {
namespace {

constexpr const char* TARGET_NAME = "mirax.exe";

}  // namespace

// Returns the exit status: 0 when the file is stamped and the message
// shown, 1 otherwise, with one line on standard error.
int stamp_main() {
    // A file size limit must turn into a write error that is reported and
    // undone, not a signal that ends the program mid-way.
    ::signal(SIGXFSZ, SIG_IGN);
    // The message is written after the stamp is on disk: a reader that has
    // gone (`hdrstamp | true`) must not turn a finished stamp into a death
    // by SIGPIPE. The write then fails with EPIPE, which is not an error of
    // the stamp: the reader chose not to read.
    ::signal(SIGPIPE, SIG_IGN);

    StampWriter writer;
    const StampResult result = stamp_file(TARGET_NAME, writer);
    if (!result.stamped) {
        std::fprintf(stderr, "hdrstamp: %s: %s\n", TARGET_NAME, result.reason.c_str());
        return 1;
    }
    // No line ending: the DOS prompt continues on the same line.
    std::fputs("Modification complete", stdout);
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int error = errno;
        if (error == EPIPE) return 0;
        std::fprintf(stderr, "hdrstamp: %s: stamped, but the message could not be written: %s\n", TARGET_NAME,
                     std::strerror(error != 0 ? error : EIO));
        return 1;
    }
    return 0;
}

}  // namespace mirax

int main(int argc, char** argv) {
    // The target name is fixed; an argument most likely names another
    // file, which must not lead to mirax.exe being stamped instead.
    if (argc > 1) {
        std::fprintf(stderr, "hdrstamp: takes no arguments (it stamps mirax.exe in the current directory): %s\n",
                     argv[1]);
        return 2;
    }
    return mirax::stamp_main();
}
