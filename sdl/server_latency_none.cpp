// Builds without libpulse ask no sound server: the player keeps to the
// device buffer's latency.
#include "sdl/server_latency.h"

namespace mirax {

std::unique_ptr<ServerLatency> connect_server_latency(const char*, uint32_t) { return nullptr; }

}  // namespace mirax
