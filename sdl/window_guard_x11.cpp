#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

#include "sdl/window_guard.h"

namespace mirax {

namespace {

// Process-wide, by Xlib's design: it keeps one error handler per process
// and calls it with no context, so the window the handler guards, what
// became of it, GLX's first error code and the handler before the guard's
// belong to the process, not to a WindowGuard. One guard at a time holds
// them (`holder`); install() on another while one holds them leaves it out,
// so a second guard guards nothing and cannot overwrite the first's window
// or the handler it must put back.
std::atomic<const WindowGuard*> holder{nullptr};
std::atomic<uint64_t> guarded_window{0};
std::atomic<bool> window_gone{false};
// The first error code of the GLX extension, or -1 without it: when SDL
// draws through OpenGL, a swap to the gone window can come back as one of
// GLX's own errors about a drawable or window, not as the core protocol's.
std::atomic<int> glx_error_base{-1};
XErrorHandler handler_before = nullptr;

// GLX's error codes about a drawable or window, counted from its first.
constexpr int GLX_BAD_DRAWABLE = 2;
constexpr int GLX_BAD_CURRENT_WINDOW = 5;
constexpr int GLX_BAD_CURRENT_DRAWABLE = 11;
constexpr int GLX_BAD_WINDOW = 12;

bool says_window_gone(int error_code) {
    if (error_code == BadWindow || error_code == BadDrawable) return true;
    const int glx = glx_error_base.load();
    if (glx < 0) return false;
    const int code = error_code - glx;
    return code == GLX_BAD_DRAWABLE || code == GLX_BAD_CURRENT_WINDOW || code == GLX_BAD_CURRENT_DRAWABLE ||
           code == GLX_BAD_WINDOW;
}

// An error about the guarded window means it is gone; any other error
// goes to the handler before (Xlib's, which reports it and exits).
int on_x_error(::Display* display, XErrorEvent* error) {
    const uint64_t window = guarded_window.load();
    if (window != 0 && error->resourceid == window && says_window_gone(error->error_code)) {
        window_gone = true;
        return 0;
    }
    return handler_before ? handler_before(display, error) : 0;
}

}  // namespace

void WindowGuard::install() {
    if (installed_) return;
    const WindowGuard* none = nullptr;
    if (!holder.compare_exchange_strong(none, this)) return;  // another guard holds the handler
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
    int opcode = 0, first_event = 0, first_error = 0;
    glx_error_base =
        XQueryExtension(info.info.x11.display, "GLX", &opcode, &first_event, &first_error) ? first_error : -1;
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
    holder = nullptr;
}

}  // namespace mirax
