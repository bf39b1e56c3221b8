/*
 * Keeps running figures on frame start times without storing the whole run. Each start closes one
 * interval, which updates the mean, spread, extremes and late or hurried counts. The start then
 * goes into a ring of recent starts, walked backwards to count the frames of the last second. A
 * restart affects only those per-second figures, so the interval across a stall still counts in
 * the rest.
 */
#include "apps/player/frame_intervals.h"

#include <algorithm>
#include <cmath>

#include "intro/core/hardware.h"

namespace mirax {

namespace {
constexpr double PERIOD_MS = 1000.0 * FRAME_RATE_DENOMINATOR / FRAME_RATE_NUMERATOR;
}

void FrameIntervals::frame_began(uint64_t ticks) {
    if (frames_++ == 0) {
        first_ = ticks;
    } else {
        // Welford's running mean and spread, steady over millions of frames.
        const double ms = 1000.0 * double(ticks - last_) / double(ticks_per_second_);
        // frames_ has already gone up, so n includes this interval and is at least 1. Intervals of
        // 10 and 20 ms give means of 10 and 15, and squares_ms2_ of 0 and 50, hence a deviation of
        // 5.
        const uint64_t n = intervals();
        const double before = mean_ms_;
        mean_ms_ += (ms - before) / double(n);
        squares_ms2_ += (ms - before) * (ms - mean_ms_);
        least_ms_ = n == 1 ? ms : std::min(least_ms_, ms);
        most_ms_ = std::max(most_ms_, ms);
        if (ms > 1.5 * PERIOD_MS) ++late_;
        if (ms < 0.5 * PERIOD_MS) {
            ++hurried_;
            most_hurried_in_a_row_ = std::max(most_hurried_in_a_row_, ++hurried_in_a_row_);
        } else {
            hurried_in_a_row_ = 0;
        }
    }
    last_ = ticks;

    if (restarting_) {
        restarting_ = false;
        recent_count_ = 0;
        seconds_from_ = ticks;
    }
    recent_[next_] = ticks;
    next_ = (next_ + 1) % recent_.size();
    recent_count_ = std::min(recent_count_ + 1, recent_.size());
    // Until a whole second has passed since the first start or the last restart, a count would be
    // too low and would spoil the minimum.
    if (ticks - seconds_from_ < ticks_per_second_) return;
    const uint32_t count = frames_in_second_to(ticks);
    // The count includes the frame just stored, so it is at least 1 and zero can mark that no
    // second has been counted.
    const bool first_second = fewest_in_a_second_ == 0;
    fewest_in_a_second_ = first_second ? count : std::min(fewest_in_a_second_, count);
    most_in_a_second_ = std::max(most_in_a_second_, count);
}

void FrameIntervals::schedule_restarted() {
    ++restarts_;
    restarting_ = true;
}

// The starts in (ticks - 1 s, ticks], up to the ones still held.
uint32_t FrameIntervals::frames_in_second_to(uint64_t ticks) const {
    uint32_t count = 0;
    size_t at = next_;
    while (count < recent_count_) {
        at = (at + recent_.size() - 1) % recent_.size();
        if (ticks - recent_[at] >= ticks_per_second_) break;
        ++count;
    }
    return count;
}

double FrameIntervals::seconds() const { return double(last_ - first_) / double(ticks_per_second_); }

double FrameIntervals::stddev_ms() const {
    return intervals() ? std::sqrt(std::max(0.0, squares_ms2_ / double(intervals()))) : 0.0;
}

}  // namespace mirax
