/*
 * Alternates between rendering up to a write's sample and applying that write, so each register
 * change is heard from its exact position. The stream position and the index of the next write
 * persist between calls, which lets a growing list be rendered in steps.
 */
#include "sound/opl_render.h"

#include <algorithm>

namespace mirax {

namespace {
constexpr size_t RENDER_CHUNK_SAMPLES = 4096;
}

bool OplStreamRenderer::render_to_sample(uint64_t sample, const SampleSink& sink) {
    if (buffer_.empty()) buffer_.resize(RENDER_CHUNK_SAMPLES);
    while (position_ < sample) {
        // A gap of 10000 samples goes out as 4096, 4096 and 1808; a target already reached, as for
        // further writes of one frame, renders nothing.
        size_t n = size_t(std::min<uint64_t>(sample - position_, RENDER_CHUNK_SAMPLES));
        chip_.render(buffer_.data(), n);
        position_ += n;
        if (!sink(buffer_.data(), n)) return false;
    }
    return true;
}

bool OplStreamRenderer::render_until(const std::vector<OplFrameWrite>& writes, uint32_t end_frame,
                                     const SampleSink& sink) {
    for (; next_write_ < writes.size(); ++next_write_) {
        const OplFrameWrite& w = writes[next_write_];
        if (w.frame >= end_frame) break;
        // If the sink stops here, next_write_ still points at this unapplied write.
        if (!render_to_sample(sample_of_frame(w.frame, rate_hz_), sink)) return false;
        chip_.write(w.reg, w.value);
    }
    return render_to_sample(sample_of_frame(end_frame, rate_hz_), sink);
}

bool render_opl_writes(OplChip& chip, const std::vector<OplFrameWrite>& writes, uint32_t end_frame,
                       uint32_t rate_hz, const SampleSink& sink) {
    OplStreamRenderer renderer(chip, rate_hz);
    return renderer.render_until(writes, end_frame, sink);
}

}  // namespace mirax
