#include "frontend/live_schedule.h"

#include <algorithm>

namespace mirax {

namespace {
// The offset follows the clock through a running mean of the error over
// about 16 buffers, by at most this many samples per buffer: enough for any
// crystal, and callback jitter does not shake the writes around.
constexpr int64_t MAX_STEP_SAMPLES = 16;
constexpr int64_t ERROR_SCALE = 16;
}  // namespace

int64_t clock_samples(uint64_t elapsed_ticks, uint64_t ticks_per_second, uint32_t rate_hz) {
    uint64_t whole = elapsed_ticks / ticks_per_second;
    uint64_t part = elapsed_ticks % ticks_per_second;
    return int64_t(whole * rate_hz + part * rate_hz / ticks_per_second);
}

void LiveSchedule::push(const OplWrite& write) {
    std::lock_guard<std::mutex> lock(mutex_);
    incoming_.push_back(write);
}

void LiveSchedule::follow_clock(int64_t clock_samples) {
    // Where the offset should be for this buffer to start `lead_` samples
    // behind the clock.
    int64_t target = int64_t(position_) + lead_ - clock_samples;
    if (!started_) {
        started_ = true;
        offset_ = target;
        return;
    }
    int64_t error = (target - offset_) * ERROR_SCALE;
    smoothed_error_ += (error - smoothed_error_) / 16;
    int64_t step = std::clamp(smoothed_error_ / (ERROR_SCALE * 8), -MAX_STEP_SAMPLES, MAX_STEP_SAMPLES);
    offset_ += step;
    smoothed_error_ -= step * ERROR_SCALE;
}

void LiveSchedule::fill(OplChip& chip, int16_t* out, size_t samples, int64_t clock_samples) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.insert(queue_.end(), incoming_.begin(), incoming_.end());
        incoming_.clear();
    }
    follow_clock(clock_samples);
    uint64_t end = position_ + samples;
    while (position_ < end) {
        uint64_t until = end;
        while (!queue_.empty()) {
            int64_t due = int64_t(sample_of_frame(queue_.front().frame, rate_hz_)) + offset_;
            if (due > int64_t(position_)) {
                until = std::min<uint64_t>(end, uint64_t(due));
                break;
            }
            int64_t late = int64_t(position_) - due;
            if (late > 0) {
                ++late_writes_;
                worst_lateness_ = std::max(worst_lateness_, late);
            }
            chip.write(queue_.front().reg, queue_.front().value);
            queue_.pop_front();
        }
        size_t n = size_t(until - position_);
        chip.render(out, n);
        out += n;
        position_ = until;
    }
}

}  // namespace mirax
