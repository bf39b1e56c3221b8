// Plays a list of frame-stamped register writes into an emulator, each
// write at its frame's sample, and hands the output on in pieces.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <vector>

#include "frontend/opl_chip.h"
#include "frontend/sound_timing.h"

namespace mirax {

// Receives the next piece of the stream; returns false to stop.
using SampleSink = std::function<bool(const int16_t* samples, size_t count)>;

// Renders samples [0, sample_of_frame(end_frame, rate_hz)). `writes` must be
// in frame order; writes of end_frame or later are not played. Returns false
// if the sink stopped it.
bool render_opl_writes(OplChip& chip, const std::vector<OplFrameWrite>& writes, uint32_t end_frame,
                       uint32_t rate_hz, const SampleSink& sink);

}  // namespace mirax
