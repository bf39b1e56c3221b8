/*
 * Turns a list of register writes into sound by handing render_with_writes two adapters: one reads
 * the list through an index, the other renders the chip in pieces and passes them to the sink. The
 * index, stream position and buffer stay in the renderer between calls; the one-shot function
 * makes a single call on a fresh renderer.
 */
#include "sound/opl_render.h"

#include <algorithm>

#include "sound/writes_at_samples.h"

namespace mirax {

namespace {
constexpr size_t RENDER_CHUNK_SAMPLES = 4096;

// The writes not yet played: the list from the first of them on.
struct WriteListQueue {
    const std::vector<OplFrameWrite>& writes;
    // Refers to the renderer's own index, so progress outlasts the call; an index also stays valid
    // when the list reallocates as it grows.
    size_t& next;
    bool empty() const { return next >= writes.size(); }
    const OplFrameWrite& front() const { return writes[next]; }
    void pop() { ++next; }
};

// The chip's samples to the sink in pieces of at most RENDER_CHUNK_SAMPLES.
struct SinkChip {
    OplChip& chip;
    std::vector<int16_t>& buffer;
    const SampleSink& sink;
    void write(uint8_t reg, uint8_t value) { chip.write(reg, value); }
    bool render(size_t samples) {
        while (samples > 0) {
            size_t n = std::min(samples, RENDER_CHUNK_SAMPLES);
            chip.render(buffer.data(), n);
            samples -= n;
            if (!sink(buffer.data(), n)) return false;
        }
        return true;
    }
};
}  // namespace

bool OplStreamRenderer::render_until(const std::vector<OplFrameWrite>& writes, uint32_t end_frame,
                                     const SampleSink& sink) {
    if (buffer_.empty()) buffer_.resize(RENDER_CHUNK_SAMPLES);
    WriteListQueue queue{writes, next_write_};
    SinkChip out{chip_, buffer_, sink};
    LateWrites late;
    // The offset is 0 because no device clock is followed here, and the lateness count is dropped.
    return render_with_writes(queue, out, rate_hz_, 0, position_, sample_of_frame(end_frame, rate_hz_), late);
}

bool render_opl_writes(OplChip& chip, const std::vector<OplFrameWrite>& writes, uint32_t end_frame, uint32_t rate_hz,
                       const SampleSink& sink) {
    OplStreamRenderer renderer(chip, rate_hz);
    return renderer.render_until(writes, end_frame, sink);
}

}  // namespace mirax
