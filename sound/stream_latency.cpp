#include "sound/stream_latency.h"

#include <cmath>

namespace mirax {

void StreamLatency::add_reading(uint64_t at_ns, int64_t server_us) {
    if (settled_) return;
    kept_[count_ % KEPT] = {at_ns, server_us};
    ++count_;
    check_settled();
}

void StreamLatency::check_settled() {
    const uint64_t half_ns = SETTLE_HALF_MS * 1'000'000;
    const uint64_t newest_ns = kept_[(count_ - 1) % KEPT].at_ns;
    double sums[2] = {0, 0};
    size_t counts[2] = {0, 0};
    bool covered = false;
    const size_t kept = count_ < KEPT ? count_ : KEPT;
    for (size_t back = 0; back < kept; ++back) {
        const Reading& reading = kept_[(count_ - 1 - back) % KEPT];
        const uint64_t age_ns = newest_ns - reading.at_ns;
        if (age_ns >= 2 * half_ns) {
            covered = true;
            break;
        }
        const size_t half = age_ns < half_ns ? 0 : 1;
        sums[half] += double(reading.server_us);
        ++counts[half];
    }
    if (!covered || counts[0] < SETTLE_HALF_READINGS || counts[1] < SETTLE_HALF_READINGS) return;
    const double newer_ms = sums[0] / double(counts[0]) / 1000.0;
    const double older_ms = sums[1] / double(counts[1]) / 1000.0;
    if (std::fabs(newer_ms - older_ms) > SETTLE_STEP_MS) return;
    settled_ = true;
    server_ms_ = (sums[0] + sums[1]) / double(counts[0] + counts[1]) / 1000.0;
}

double StreamLatency::ms() const {
    if (rate_hz_ == 0) return 0.0;
    const double lead_ms = 1000.0 * lead_samples_ / rate_hz_;
    return lead_ms + (settled_ ? server_ms_ : 1000.0 * buffer_samples_ / rate_hz_);
}

}  // namespace mirax
