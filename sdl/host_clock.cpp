/*
 * Thin wrappers over SDL's performance counter, delay and shutdown, keeping no state between
 * calls.
 */
#include "sdl/host_clock.h"

#include <SDL.h>

namespace mirax {

uint64_t host_ticks() { return SDL_GetPerformanceCounter(); }
uint64_t host_ticks_per_second() { return SDL_GetPerformanceFrequency(); }
void host_sleep_ms(uint32_t delay_ms) { SDL_Delay(delay_ms); }
void quit_sdl() { SDL_Quit(); }

}  // namespace mirax
