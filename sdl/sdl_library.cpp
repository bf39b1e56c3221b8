/*
 * Shuts down all of SDL through a single call.
 */
#include "sdl/sdl_library.h"

#include <SDL.h>

namespace mirax {

void quit_sdl() { SDL_Quit(); }

}  // namespace mirax
