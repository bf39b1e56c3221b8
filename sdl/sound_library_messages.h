// The sound library below SDL writes its own error lines to standard error
// (ALSA's, eight of them when there is no sound card), before and besides
// mirax's one notice that it runs without sound. These keep it quiet while
// the player's sound is open.
//
// One implementation per sound system, chosen by the build:
// sound_library_messages_alsa.cpp (alsa-lib's own hook for its error
// lines), or sound_library_messages_none.cpp.
#pragma once

namespace mirax {

void quiet_sound_library_messages();
void restore_sound_library_messages();

}  // namespace mirax
