/*
 * Sends each key once: the constructor sorts them by frame, and a cursor moves forward through
 * them as on_retrace is called with rising frame counts, so a key whose frame has passed goes at
 * the next call.
 */
#include "apps/capture/capture_keys.h"

#include <algorithm>

#include "intro/core/hardware.h"

namespace mirax {

CaptureKeys::CaptureKeys(const std::vector<CaptureKey>& keys, uint32_t last_frame)
    : keys_(keys), last_frame_(last_frame) {
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const CaptureKey& a, const CaptureKey& b) { return a.frame < b.frame; });
}

void CaptureKeys::on_retrace(Pc& pc, uint32_t frames_done) {
    // Widened first, so that the sum cannot wrap to 0.
    const uint64_t frame = uint64_t(frames_done) + 1;
    for (; next_ < keys_.size() && keys_[next_].frame <= frame; ++next_) {
        (void)queue_.push(keys_[next_].code);  // lost when the buffer is full, as on a keyboard
    }
    if (!esc_sent_ && frame >= last_frame_) esc_sent_ = queue_.push(ESC_MAKE_CODE);
    queue_.deliver(pc);
}

}  // namespace mirax
