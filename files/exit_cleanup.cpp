#include "files/exit_cleanup.h"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace mirax {

namespace {

// The signal handler can only use async-signal-safe calls and no
// allocation, so the table is fixed and filled before the file or child it
// names exists.
enum SlotKind : int { SLOT_FREE = 0, SLOT_FILE = 1, SLOT_CHILD = 2, SLOT_FILLING = 3 };
constexpr int EXIT_SLOTS = 64;
struct ExitSlot {
    std::atomic<int> kind{SLOT_FREE};
    pid_t child = 0;
    // A file is removed as `path` inside the folder of `folder_fd` when
    // that is open (the file's last component then), else by its path.
    int folder_fd = -1;
    char path[PATH_MAX] = {};
};
ExitSlot exit_slots[EXIT_SLOTS];

[[nodiscard]] int claim_slot() {
    for (int i = 0; i < EXIT_SLOTS; ++i) {
        int expected = SLOT_FREE;
        if (exit_slots[i].kind.compare_exchange_strong(expected, SLOT_FILLING)) return i;
    }
    return -1;
}

// Children being started (ChildStartGuard), and whether a clean-up has
// begun: either the clean-up sees a start under way and waits for it, or
// the start sees the clean-up and does not happen.
std::atomic<int> children_starting{0};
std::atomic<bool> cleaning_up{false};

sigset_t ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
    return set;
}

extern "C" void clean_up_and_die(int signal_number) {
    cleaning_up.store(true);
    // A start takes well under a second; the bound keeps a stuck one from
    // holding the end back for ever.
    for (int i = 0; i < 1000 && children_starting.load() > 0; ++i) {
        const timespec pause{0, 1000000};
        ::nanosleep(&pause, nullptr);
    }
    for (ExitSlot& slot : exit_slots) {
        if (slot.kind.load() == SLOT_CHILD) ::kill(slot.child, SIGKILL);
    }
    for (ExitSlot& slot : exit_slots) {
        if (slot.kind.load() == SLOT_CHILD) {
            while (::waitpid(slot.child, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    for (ExitSlot& slot : exit_slots) {
        if (slot.kind.load() != SLOT_FILE) continue;
        if (slot.folder_fd >= 0) {
            ::unlinkat(slot.folder_fd, slot.path, 0);
        } else {
            ::unlink(slot.path);
        }
    }
    // SA_RESETHAND restored the default action; the signal stays blocked
    // until the handler returns and is then delivered again.
    ::raise(signal_number);
}

}  // namespace

ChildStartGuard::ChildStartGuard() {
    const sigset_t held = ending_signals();
    ::pthread_sigmask(SIG_BLOCK, &held, &old_mask_);
    children_starting.fetch_add(1);
    allowed_ = !cleaning_up.load();
}

ChildStartGuard::~ChildStartGuard() {
    children_starting.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}

int remove_on_exit(const std::string& path, int folder_fd) {
    const std::string name = folder_fd >= 0 ? path.substr(path.find_last_of('/') + 1) : path;
    if (name.size() >= PATH_MAX) return -1;
    const int slot = claim_slot();
    if (slot < 0) return -1;
    std::memcpy(exit_slots[slot].path, name.c_str(), name.size() + 1);
    exit_slots[slot].folder_fd = folder_fd;
    exit_slots[slot].kind.store(SLOT_FILE);
    return slot;
}

int kill_on_exit(pid_t child) {
    const int slot = claim_slot();
    if (slot < 0) return -1;
    exit_slots[slot].child = child;
    exit_slots[slot].kind.store(SLOT_CHILD);
    return slot;
}

void forget_on_exit(int slot) {
    if (slot >= 0 && slot < EXIT_SLOTS) exit_slots[slot].kind.store(SLOT_FREE);
}

void install_exit_cleanup() {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        ::sigaction(signal_number, nullptr, &old);
        // A signal the caller chose to ignore (nohup, a background job's
        // SIGINT) stays ignored.
        if (old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = clean_up_and_die;
        sigfillset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signal_number, &action, nullptr);
    }
    // Process-wide: a file size limit makes a write fail with EFBIG, and a
    // pipe whose reader has gone (a child that ended early, a FIFO's
    // reader) makes it fail with EPIPE; both are reported, with the
    // temporaries removed, instead of ending the process where it stands.
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace mirax
