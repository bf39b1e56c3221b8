// Sound systems whose library writes nothing of its own.
#include "sdl/sound_library_messages.h"

namespace mirax {

void quiet_sound_library_messages() {}
void restore_sound_library_messages() {}

}  // namespace mirax
