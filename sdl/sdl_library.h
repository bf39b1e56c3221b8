// SDL as a whole. The window and the live audio each start and end their
// own part of it; what is left (its hints, its signal handlers) ends here,
// once both are closed.
#pragma once

namespace mirax {

void quit_sdl();

}  // namespace mirax
