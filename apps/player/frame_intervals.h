// Running figures of the times at which the intro's frames began, kept in
// constant memory however long the window runs (it is left running for
// days as a screensaver): the count, the mean and spread of the intervals,
// their extremes, the late and the hurried ones (and the most hurried in a
// row), and the fewest and most frames begun in any one second.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <array>

namespace mirax {

class FrameIntervals {
public:
    // At most this many frames are counted in one second: a burst shows as
    // this figure, well above the frame rate.
    static constexpr size_t MOST_FRAMES_COUNTED_A_SECOND = 128;

    explicit FrameIntervals(uint64_t ticks_per_second) : ticks_per_second_(ticks_per_second) {}

    // A frame began at `ticks`, no earlier than the one before.
    void frame_began(uint64_t ticks);
    // The frame schedule starts again from now after a stall: the seconds
    // counted for the frame rate begin with the next frame.
    void schedule_restarted();

    uint64_t frames() const { return frames_; }
    uint64_t restarts() const { return restarts_; }
    // From the first frame to the last.
    double seconds() const;
    // Over the intervals between frames, in milliseconds; 0 before two frames.
    double mean_ms() const { return mean_ms_; }
    double stddev_ms() const;
    double least_ms() const { return intervals() ? least_ms_ : 0.0; }
    double most_ms() const { return most_ms_; }
    uint64_t intervals() const { return frames_ ? frames_ - 1 : 0; }
    // Intervals over 1.5 frame periods (a frame late) and under half of one
    // (a frame hurried after one before it).
    uint64_t late() const { return late_; }
    uint64_t hurried() const { return hurried_; }
    // The most intervals under half a period one after another: frames run
    // back to back to make up a lag.
    uint64_t most_hurried_in_a_row() const { return most_hurried_in_a_row_; }
    // Frames begun within the second before a frame's start, least and
    // most over every such second that lies wholly after the first frame
    // and the last restart; both 0 before one has passed.
    uint32_t fewest_in_a_second() const { return fewest_in_a_second_; }
    uint32_t most_in_a_second() const { return most_in_a_second_; }

private:
    uint32_t frames_in_second_to(uint64_t ticks) const;

    uint64_t ticks_per_second_ = 0;
    uint64_t frames_ = 0;
    uint64_t first_ = 0;
    uint64_t last_ = 0;
    double mean_ms_ = 0;
    double squares_ms2_ = 0;  // sum of squared differences from the mean
    double least_ms_ = 0;
    double most_ms_ = 0;
    uint64_t late_ = 0;
    uint64_t hurried_ = 0;
    uint64_t hurried_in_a_row_ = 0;  // up to the latest interval
    uint64_t most_hurried_in_a_row_ = 0;
    uint64_t restarts_ = 0;
    // The latest starts, newest at recent_[(next_ + N - 1) % N], and how
    // many of them came since the seconds were last begun afresh.
    std::array<uint64_t, MOST_FRAMES_COUNTED_A_SECOND> recent_{};
    size_t next_ = 0;
    size_t recent_count_ = 0;
    uint64_t seconds_from_ = 0;  // the first start the seconds may reach back to
    bool restarting_ = true;
    uint32_t fewest_in_a_second_ = 0;
    uint32_t most_in_a_second_ = 0;
};

}  // namespace mirax
