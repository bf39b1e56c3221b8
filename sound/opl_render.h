// Plays a list of frame-stamped register writes into an emulator, each
// write at its frame's sample (sound/writes_at_samples.h), and hands the
// output on in pieces.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <vector>

#include "sound/opl_chip.h"
#include "sound/sound_timing.h"

namespace mirax {

// Receives the next piece of the stream; returns false to stop.
using SampleSink = std::function<bool(const int16_t* samples, size_t count)>;

// The same stream rendered step by step while the writes still arrive:
// each call continues where the last one stopped, so a recording can follow
// the intro frame by frame and still hold exactly the samples a one-shot
// render gives.
class OplStreamRenderer {
public:
    OplStreamRenderer(OplChip& chip, uint32_t rate_hz) : chip_(chip), rate_hz_(rate_hz) {}
    // Renders up to sample_of_frame(end_frame), playing the writes of
    // `writes` (in frame order, possibly longer than at the last call) whose
    // frame is before end_frame (whose sample comes before that end); one
    // that arrives after its sample was rendered plays before the next.
    // Returns false if the sink stopped it.
    // After a stop the stream is over: it cannot be continued.
    bool render_until(const std::vector<OplFrameWrite>& writes, uint32_t end_frame, const SampleSink& sink);

private:
    OplChip& chip_;
    uint32_t rate_hz_;
    uint64_t position_ = 0;
    size_t next_write_ = 0;
    std::vector<int16_t> buffer_;
};

// Renders samples [0, sample_of_frame(end_frame, rate_hz)). `writes` must be
// in frame order; writes of end_frame or later are not played. Returns false
// if the sink stopped it.
bool render_opl_writes(OplChip& chip, const std::vector<OplFrameWrite>& writes, uint32_t end_frame, uint32_t rate_hz,
                       const SampleSink& sink);

}  // namespace mirax
