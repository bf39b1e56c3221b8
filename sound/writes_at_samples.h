// Plays frame-stamped register writes into a chip, each at the sample where
// its frame begins: the one step that the WAV and the video's sound
// (sound/opl_render.h), the window's live stream (sound/live_schedule.h)
// and the page's sound module (web/sound_chip.cpp) all render with, so the
// three place every write alike.
//
// Header-only and freestanding (no library, no heap), so that the page's
// standalone sound module compiles it too.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sound/sound_timing.h"

namespace mirax {

// Writes played later than their sample, and by how many samples at most.
struct LateWrites {
    uint64_t count = 0;
    int64_t worst_samples = 0;
};

// Renders the stream on from `position` to `end` (both in samples since the
// stream began; `position` is advanced as samples are rendered). A write is
// due at sample_of_frame(frame, rate_hz) + offset_samples; every write due at
// or before the next sample is played just before it, so it takes effect
// exactly there, and one that arrives after its sample has been rendered
// takes effect at the next (counted in `late`). Writes due at `end` or later
// stay queued for the next call.
//
// `writes` is a queue in frame order: empty(), front() (an OplFrameWrite)
// and pop(). `chip` has write(reg, value) and render(samples), which renders
// the next `samples` and returns false to stop the stream. Returns false if
// the chip stopped it.
template <class Writes, class Chip>
bool render_with_writes(Writes& writes, Chip& chip, uint32_t rate_hz, int64_t offset_samples, uint64_t& position,
                        uint64_t end, LateWrites& late) {
    while (position < end) {
        uint64_t until = end;
        while (!writes.empty()) {
            const OplFrameWrite& w = writes.front();
            const int64_t due = int64_t(sample_of_frame(w.frame, rate_hz)) + offset_samples;
            if (due > int64_t(position)) {
                if (uint64_t(due) < until) until = uint64_t(due);
                break;
            }
            const int64_t lateness = int64_t(position) - due;
            if (lateness > 0) {
                ++late.count;
                if (lateness > late.worst_samples) late.worst_samples = lateness;
            }
            chip.write(w.reg, w.value);
            writes.pop();
        }
        const size_t samples = size_t(until - position);
        position = until;
        if (!chip.render(samples)) return false;
    }
    return true;
}

}  // namespace mirax
