// What a sound server says about the latency of this process's playback
// stream: how much of the stream it holds and how long its sink takes after
// that to reach the speaker. The player times its picture by it, since a
// server holds what suits it, not what the device buffer's size suggests.
//
// One implementation a build: server_latency_pulse.cpp (libpulse: the
// stream as a sink input of PulseAudio or of PipeWire's pulse server,
// found by this process's id) where libpulse is found, otherwise
// server_latency_none.cpp (no server asked).
#pragma once

#include <stdint.h>

#include <memory>

namespace mirax {

struct ServerLatencyReading {
    int64_t stream_us = 0;  // the stream's sound that the server holds
    int64_t sink_us = 0;    // the sink's own latency after it
};

class ServerLatency {
public:
    virtual ~ServerLatency() = default;
    // One reading of this process's stream, waiting at most `timeout_ms`
    // for the answer; false when the server has no such stream or did not
    // answer in time.
    [[nodiscard]] virtual bool read(ServerLatencyReading& reading, uint32_t timeout_ms) = 0;
};

// A connection to the server behind SDL's audio driver `sdl_driver`, made
// within `timeout_ms`; null where that driver has no server that reports
// (ALSA direct, disk, dummy), the build asks none, or the server cannot be
// reached.
std::unique_ptr<ServerLatency> connect_server_latency(const char* sdl_driver, uint32_t timeout_ms);

}  // namespace mirax
