// Window systems where no other client can destroy the window: nothing to
// guard.
#include "sdl/window_guard.h"

namespace mirax {

void WindowGuard::install() {}
void WindowGuard::watch(SDL_Window*) {}
bool WindowGuard::gone(const SDL_Event&) { return false; }
bool WindowGuard::gone() const { return false; }
void WindowGuard::release() {}

}  // namespace mirax
