// How long the live sound takes from its frame to the speaker: the
// schedule's lead (a buffer rendered now plays the writes due that long
// ago), and then what the device holds before it plays the buffer. Where a
// sound server reports what it holds of the stream (its buffer and its
// sink's latency), that is taken: a server keeps what suits it, not a
// device buffer. Without one, the device is taken to play each buffer
// while the next is made: one buffer.
//
// A server's readings count once they have settled. At the start it may
// take far more of the stream than it goes on to keep and play that out
// first (PulseAudio's null sink takes almost a second), so its readings
// fall at the pace of the clock for a while; they have settled when the
// mean of the newest SETTLE_HALF_MS of readings is within SETTLE_STEP_MS of
// the mean of the SETTLE_HALF_MS before, and their latency is then the
// mean of both halves, which evens out the sink's own sawtooth.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <array>

namespace mirax {

class StreamLatency {
public:
    static constexpr uint64_t SETTLE_HALF_MS = 100;
    static constexpr double SETTLE_STEP_MS = 5.0;
    // Readings each half must hold to count (they come every 10 ms or so).
    static constexpr size_t SETTLE_HALF_READINGS = 5;

    StreamLatency(uint32_t rate_hz, uint32_t buffer_samples, uint32_t lead_samples)
        : rate_hz_(rate_hz), buffer_samples_(buffer_samples), lead_samples_(lead_samples) {}

    // A server's reading taken at `at_ns` (on any clock that only goes
    // forward): it holds `server_us` of the stream before the speaker.
    // Readings after the settled ones change nothing.
    void add_reading(uint64_t at_ns, int64_t server_us);

    bool settled() const { return settled_; }
    // The settled readings' mean, in milliseconds; 0 until they settle.
    double server_ms() const { return settled_ ? server_ms_ : 0.0; }
    // From a write's frame to its sound at the speaker: the lead and the
    // settled readings, or without them a device buffer; 0 without a device
    // (no rate).
    double ms() const;

private:
    struct Reading {
        uint64_t at_ns = 0;
        int64_t server_us = 0;
    };
    // Enough for two halves of readings that come every millisecond.
    static constexpr size_t KEPT = 256;

    void check_settled();

    uint32_t rate_hz_ = 0;
    uint32_t buffer_samples_ = 0;
    uint32_t lead_samples_ = 0;
    std::array<Reading, KEPT> kept_{};  // a ring of the newest readings
    size_t count_ = 0;                  // readings taken
    bool settled_ = false;
    double server_ms_ = 0;
};

}  // namespace mirax
