// The sound of a run as a mono 16-bit PCM WAV file (libsndfile).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "sound/opl_chip.h"
#include "sound/sound_timing.h"

namespace mirax {

// Renders `writes` into `chip` (made for `rate_hz`) up to the start of
// `end_frame` and writes the samples to `path`, replacing it whole. Returns
// the error, or an empty string.
[[nodiscard]] std::string write_opl_wav(const std::string& path, OplChip& chip,
                                        const std::vector<OplFrameWrite>& writes, uint32_t end_frame, uint32_t rate_hz);

}  // namespace mirax
