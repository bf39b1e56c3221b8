// x11-gl-window-gone: draws through OpenGL into a window that another
// client has destroyed, as happens when xdotool windowclose comes while a
// frame is being shown. The swaps that follow come back as GLX's own
// errors (GLXBadDrawable), not the core protocol's; the guard must take
// them as the window gone, where Xlib's default handler would end the
// process with status 1.
//
// Exit status: 0 the guard saw the window gone and nothing ended the
// process, 1 it did not, 77 no OpenGL on this display (nothing to check).
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>

#include "sdl/window_guard.h"

int main() {
    mirax::WindowGuard guard;
    guard.install();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "x11-gl-window-gone: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("gl-window-gone", 0, 0, 64, 64, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!context || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        std::printf("SKIP: no OpenGL window on this display: %s\n", SDL_GetError());
        SDL_Quit();
        return 77;
    }
    guard.watch(window);
    SDL_GL_SwapWindow(window);

    Display* other = XOpenDisplay(nullptr);
    if (!other) {
        std::fprintf(stderr, "x11-gl-window-gone: cannot open a second connection\n");
        return 1;
    }
    XDestroyWindow(other, info.info.x11.window);
    XSync(other, False);
    XCloseDisplay(other);

    // Frames drawn on after the window went, each one's errors fetched.
    for (int frame = 0; frame < 5; ++frame) {
        SDL_GL_SwapWindow(window);
        XSync(info.info.x11.display, False);
        SDL_PumpEvents();
    }
    const bool gone = guard.gone();
    SDL_GL_DeleteContext(context);
    SDL_Quit();
    guard.release();
    std::printf("%s\n", gone ? "ok: the guard took the GLX errors as the window gone"
                             : "FAIL: the guard did not see the window go");
    return gone ? 0 : 1;
}
