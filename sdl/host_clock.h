// What the player takes from SDL besides the window and the sound: the
// performance counter, sleeping, and SDL's final shutdown.
#pragma once

#include <stdint.h>

namespace mirax {

uint64_t host_ticks();
uint64_t host_ticks_per_second();
void host_sleep_ms(uint32_t delay_ms);
// Ends SDL once the window and the audio device are closed.
void quit_sdl();

}  // namespace mirax
