#include <alsa/asoundlib.h>

#include "sdl/sound_library_messages.h"

namespace mirax {

namespace {

// alsa-lib's lines are dropped: whether sound works, and why not, mirax
// says once itself from what SDL reports.
void drop_message(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

// SDL loads the same libasound that this links, so the handler set here is
// the one its ALSA driver's calls reach.
void quiet_sound_library_messages() { snd_lib_error_set_handler(drop_message); }

void restore_sound_library_messages() { snd_lib_error_set_handler(nullptr); }

}  // namespace mirax
