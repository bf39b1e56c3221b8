// Places the register writes of a running intro into a continuous sample
// stream for an audio device.
//
// The intro thread pushes each write with its frame number as it happens;
// the audio thread renders the chip one buffer at a time and applies frame
// f's writes at stream position sample_of_frame(f) + offset, by the step
// every sound path renders with (sound/writes_at_samples.h); what this adds
// is the clock. The offset ties the stream to the frame clock: it is chosen
// so that a buffer rendered now plays the writes of the frames due `lead`
// samples ago, and it follows the clock as the device's crystal drifts
// against it. Moving the offset only moves where writes land (by a few
// samples at a time), never the stream itself, so the sound has no gaps, no
// repeats and no drift over any length of run.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <mutex>
#include <vector>

#include "sound/opl_chip.h"
#include "sound/sound_timing.h"
#include "sound/writes_at_samples.h"

namespace mirax {

class LiveSchedule {
public:
    // `lead_samples` must cover one device buffer and the time the intro
    // takes to make a frame's writes after the frame is due.
    LiveSchedule(uint32_t rate_hz, uint32_t lead_samples) : rate_hz_(rate_hz), lead_(lead_samples) {}

    // Intro thread.
    void push(const OplFrameWrite& write);

    // Audio thread: the next `samples` of the stream. `clock_samples` is the
    // frame clock now: the time since frame 0 began, in samples.
    void fill(OplChip& chip, int16_t* out, size_t samples, int64_t clock_samples);

    uint64_t position() const { return position_; }
    int64_t offset() const { return offset_; }
    // Writes applied later than their place in the stream, and by how many
    // samples at most.
    uint64_t late_writes() const { return late_.count; }
    int64_t worst_lateness() const { return late_.worst_samples; }

private:
    void follow_clock(int64_t clock_samples, size_t samples);

    uint32_t rate_hz_ = 0;
    int64_t lead_ = 0;
    std::mutex mutex_;
    std::vector<OplFrameWrite> incoming_;  // guarded by mutex_
    std::deque<OplFrameWrite> queue_;      // audio thread only
    uint64_t position_ = 0;
    bool started_ = false;
    int64_t offset_ = 0;
    double exact_offset_ = 0;
    double mean_error_ = 0;
    double drift_per_buffer_ = 0;
    LateWrites late_;
};

// The frame clock in samples: `elapsed_ticks` of a counter running at
// `ticks_per_second`, exactly, without overflow.
int64_t clock_samples(uint64_t elapsed_ticks, uint64_t ticks_per_second, uint32_t rate_hz);

}  // namespace mirax
