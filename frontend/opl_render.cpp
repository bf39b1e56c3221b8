/*
 * Alternates between running the chip up to a write's sample and applying that write, so it is
 * heard from that sample on. One running position carries through to the final stretch.
 */
#include "frontend/opl_render.h"

#include <algorithm>

namespace mirax {

namespace {
constexpr size_t RENDER_CHUNK_SAMPLES = 4096;
}

bool render_opl_writes(OplChip& chip, const std::vector<OplFrameWrite>& writes, uint32_t end_frame,
                       uint32_t rate_hz, const SampleSink& sink) {
    std::vector<int16_t> buffer(RENDER_CHUNK_SAMPLES);
    uint64_t position = 0;
    // Renders nothing if the position is already there, so writes sharing a frame go in back to
    // back.
    auto render_until = [&](uint64_t sample) {
        while (position < sample) {
            size_t n = size_t(std::min<uint64_t>(sample - position, RENDER_CHUNK_SAMPLES));
            chip.render(buffer.data(), n);
            position += n;
            if (!sink(buffer.data(), n)) return false;
        }
        return true;
    };
    for (const OplFrameWrite& w : writes) {
        if (w.frame >= end_frame) break;
        if (!render_until(sample_of_frame(w.frame, rate_hz))) return false;
        chip.write(w.reg, w.value);
    }
    return render_until(sample_of_frame(end_frame, rate_hz));
}

}  // namespace mirax
