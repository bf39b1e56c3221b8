// hdrstamp: writes the allocation limits and the signature into the MZ
// header of mirax.exe in the current directory (MIRAX.EXE or any other case
// when no mirax.exe is there).
#include <errno.h>
#include <signal.h>

#include <cstdio>
#include <cstring>

#include "stamper/find_target.h"
#include "stamper/messages.h"
#include "stamper/stamp_file.h"

namespace mirax {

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

    const TargetChoice target = choose_target(".", STAMP_TARGET);
    if (target.name.empty()) {
        std::fprintf(stderr, "%s: %s: %s\n", STAMP_PROGRAM, STAMP_TARGET, target.error.c_str());
        return STAMP_EXIT_FAILED;
    }
    const char* name = target.name.c_str();
    StampWriter writer;
    const StampResult result = stamp_file(name, writer);
    if (!result.stamped) {
        std::fprintf(stderr, "%s: %s: %s\n", STAMP_PROGRAM, name, result.reason.c_str());
        return STAMP_EXIT_FAILED;
    }
    std::fputs(STAMP_DONE_MESSAGE, stdout);
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int error = errno;
        if (error == EPIPE) return STAMP_EXIT_DONE;
        std::fprintf(stderr, "%s: %s: %s: %s\n", STAMP_PROGRAM, name, STAMP_MESSAGE_FAILED,
                     std::strerror(error != 0 ? error : EIO));
        return STAMP_EXIT_FAILED;
    }
    return STAMP_EXIT_DONE;
}

}  // namespace mirax

int main(int argc, char** argv) {
    if (argc > 1) {
        std::fprintf(stderr, "%s: %s: %s\n", mirax::STAMP_PROGRAM, mirax::STAMP_USAGE_ERROR, argv[1]);
        return mirax::STAMP_EXIT_USAGE;
    }
    return mirax::stamp_main();
}
