#include "sound/live_schedule.h"

#include <algorithm>
#include <cmath>

namespace mirax {

namespace {
// The offset follows the clock like a phase-locked loop: a running mean of
// the error over about 32 buffers (so callback jitter does not shake the
// writes around), corrected by a sixteenth of it per buffer plus the learned
// drift per buffer, which takes out the steady error a crystal's drift
// would leave. At most a quarter of a buffer per buffer: enough even for a
// device paced by a sleeping timer that runs a tenth off.
constexpr double ERROR_MEAN_BUFFERS = 32;
constexpr double PROPORTIONAL_GAIN = 1.0 / 16;
constexpr double DRIFT_GAIN = 1.0 / 4096;
constexpr int64_t MAX_STEP_DIVISOR = 4;

struct DequeQueue {
    std::deque<OplFrameWrite>& writes;
    bool empty() const { return writes.empty(); }
    const OplFrameWrite& front() const { return writes.front(); }
    void pop() { writes.pop_front(); }
};

// The chip's samples straight into the device's buffer.
struct DeviceChip {
    OplChip& chip;
    int16_t* out;
    void write(uint8_t reg, uint8_t value) { chip.write(reg, value); }
    bool render(size_t samples) {
        chip.render(out, samples);
        out += samples;
        return true;
    }
};
}  // namespace

int64_t clock_samples(uint64_t elapsed_ticks, uint64_t ticks_per_second, uint32_t rate_hz) {
    uint64_t whole = elapsed_ticks / ticks_per_second;
    uint64_t part = elapsed_ticks % ticks_per_second;
    return int64_t(whole * rate_hz + part * rate_hz / ticks_per_second);
}

void LiveSchedule::push(const OplFrameWrite& write) {
    std::lock_guard<std::mutex> lock(mutex_);
    incoming_.push_back(write);
}

void LiveSchedule::follow_clock(int64_t clock_samples, size_t samples) {
    // Where the offset should be for this buffer to start `lead_` samples
    // behind the clock.
    double target = double(int64_t(position_) + lead_ - clock_samples);
    if (!started_) {
        started_ = true;
        exact_offset_ = target;
        offset_ = int64_t(target);
        return;
    }
    // A device that pulls several buffers at once (a sound server filling
    // its own queue) moves the stream far from the clock in one go: follow
    // such a jump at once instead of lagging behind it for seconds, which
    // would play writes late all that while.
    if (std::abs(target - exact_offset_) > 4.0 * double(samples)) {
        exact_offset_ = target;
        offset_ = std::llround(target);
        mean_error_ = 0;
        return;
    }
    mean_error_ += (target - exact_offset_ - mean_error_) / ERROR_MEAN_BUFFERS;
    drift_per_buffer_ += mean_error_ * DRIFT_GAIN;
    double max_step = double(samples) / MAX_STEP_DIVISOR;
    double step = std::clamp(drift_per_buffer_ + mean_error_ * PROPORTIONAL_GAIN, -max_step, max_step);
    exact_offset_ += step;
    offset_ = std::llround(exact_offset_);
}

void LiveSchedule::fill(OplChip& chip, int16_t* out, size_t samples, int64_t clock_samples) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.insert(queue_.end(), incoming_.begin(), incoming_.end());
        incoming_.clear();
    }
    follow_clock(clock_samples, samples);
    DequeQueue writes{queue_};
    DeviceChip device{chip, out};
    render_with_writes(writes, device, rate_hz_, offset_, position_, position_ + samples, late_);
}

}  // namespace mirax
