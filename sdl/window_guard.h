// The window against the window system: on X11 any client may destroy
// another's window (xdotool windowclose, xkill -id), and Xlib's default
// answer to the errors that SDL's next requests about it bring back ends
// the process with status 1. The guard takes those errors for its window,
// and the window's destruction, as a close request.
//
// One implementation per window system, chosen by the build:
// window_guard_x11.cpp, or window_guard_none.cpp where no other client can
// destroy the window.
#pragma once

#include <stdint.h>

union SDL_Event;
struct SDL_Window;

namespace mirax {

// Xlib's error handler is the process's, so at most one guard holds it at a
// time: while one is installed, another's install() does nothing and that
// guard reports no window gone.
class WindowGuard {
public:
    WindowGuard() = default;
    WindowGuard(const WindowGuard&) = delete;
    WindowGuard& operator=(const WindowGuard&) = delete;
    ~WindowGuard() { release(); }

    // Before SDL's video starts: SDL hands the errors it does not handle
    // itself to the handler it found, which is then the guard's, and puts
    // that one back when its video ends, before its connections close and
    // the last errors about a gone window come in.
    void install();
    // Starts guarding `window`, just created.
    void watch(SDL_Window* window);
    // Whether the window is gone: this event says it was destroyed, or an
    // error about it has come back.
    bool gone(const SDL_Event& event);
    bool gone() const;
    // After SDL's video has ended: the handler before the guard's again.
    void release();

private:
    bool installed_ = false;  // this guard holds the process's error handler
    uint64_t window_ = 0;     // the X window id while guarding it
};

}  // namespace mirax
