#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

#include "sdl/window_guard.h"

namespace mirax {

namespace {

// Xlib keeps one error handler per process and calls it with no context,
// so the window it guards and what became of it are the process's too:
// there is one player window.
std::atomic<uint64_t> guarded_window{0};
std::atomic<bool> window_gone{false};
XErrorHandler handler_before = nullptr;

// An error about the guarded window means it is gone; any other error
// goes to the handler before (Xlib's, which reports it and exits).
int on_x_error(::Display* display, XErrorEvent* error) {
    const uint64_t window = guarded_window.load();
    if (window != 0 && error->resourceid == window &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        window_gone = true;
        return 0;
    }
    return handler_before ? handler_before(display, error) : 0;
}

}  // namespace

void WindowGuard::install() {
    if (installed_) return;
    window_gone = false;
    handler_before = XSetErrorHandler(on_x_error);
    installed_ = true;
}

void WindowGuard::watch(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!installed_ || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    window_ = uint64_t(info.info.x11.window);
    guarded_window = window_;
    // The X events, DestroyNotify among them, come as SDL_SYSWMEVENT.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool WindowGuard::gone(const SDL_Event& event) {
    if (window_ != 0 && event.type == SDL_SYSWMEVENT && event.syswm.msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = event.syswm.msg->msg.x11.event;
        if (x.type == DestroyNotify && uint64_t(x.xdestroywindow.window) == window_) window_gone = true;
    }
    return gone();
}

bool WindowGuard::gone() const { return window_ != 0 && window_gone; }

void WindowGuard::release() {
    if (!installed_) return;
    XSetErrorHandler(handler_before);
    handler_before = nullptr;
    guarded_window = 0;
    window_ = 0;
    installed_ = false;
}

}  // namespace mirax
