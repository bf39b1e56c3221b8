// The page's sound card, compiled to a standalone WebAssembly module (no
// imports) that the AudioWorklet runs: Nuked OPL3 driven as AdPlug's
// CNemuopl drives it (buffered register writes, stereo mixed to mono by
// halving the sum), through its first register bank only, as an OPL2 is
// (opl_bank_one.c), fed with frame-stamped register writes that it plays at
// the sample where their frame begins, by the same step as mirax-capture
// renders its WAV with (sound/writes_at_samples.h).
//
// Exports (all plain C): sound_start(rate_hz) resets the chip and the
// stream; sound_queue(frame, reg, value) queues one write (0 when the queue
// is full); sound_render(count) renders the next `count` samples (at most
// SOUND_BLOCK_SAMPLES) into sound_output() as floats in [-1, 1);
// sound_late_writes() counts writes whose sample had already been rendered
// when they arrived.

#include <stddef.h>
#include <stdint.h>

#include "sound/dc_blocker.h"
#include "sound/stereo_mix.h"
#include "sound/writes_at_samples.h"

#include "web/opl_stream.h"

namespace {

constexpr uint32_t SOUND_BLOCK_SAMPLES = 1024;
constexpr uint32_t QUEUE_WRITES = 1u << 14;  // a power of two: the indices wrap

// The writes not yet played, in a ring. Registers 00h..FFh: the first bank,
// all an OPL2 has (see opl_bank_one.c).
struct WriteRing {
    mirax::OplFrameWrite writes[QUEUE_WRITES]{};
    uint32_t head = 0;  // next write to play
    uint32_t tail = 0;  // where the next queued write goes
    bool empty() const { return head == tail; }
    bool full() const { return tail - head == QUEUE_WRITES; }
    const mirax::OplFrameWrite& front() const { return writes[head % QUEUE_WRITES]; }
    void pop() { ++head; }
    void push(const mirax::OplFrameWrite& w) { writes[tail++ % QUEUE_WRITES] = w; }
};

// The card: the chip, its mono mix and output stage, rendering into
// `output` from `at` on.
struct Card {
    opl3_chip chip{};
    mirax::DcBlocker output_stage{48000};
    uint32_t at = 0;
    int16_t stereo[2 * SOUND_BLOCK_SAMPLES]{};
    int16_t mono[SOUND_BLOCK_SAMPLES]{};
    float output[SOUND_BLOCK_SAMPLES]{};

    void write(uint8_t reg, uint8_t value) { OPL3_WriteRegBuffered(&chip, reg, value); }
    bool render(size_t samples) {
        opl_stream(&chip, stereo, uint32_t(samples));
        mirax::mix_stereo_to_mono(stereo, mono, samples);
        for (size_t i = 0; i < samples; ++i) output[at + i] = float(output_stage.step(mono[i])) * (1.0f / 32768.0f);
        at += uint32_t(samples);
        return true;
    }
};

// One stream of the card: the writes not yet played and the position in
// samples since sound_start.
struct SoundStream {
    Card card;
    uint32_t rate_hz = 48000;
    uint64_t position = 0;
    WriteRing queue;
    mirax::LateWrites late;
};

SoundStream stream;

}  // namespace

extern "C" {

__attribute__((export_name("sound_start"))) void sound_start(uint32_t rate_hz) {
    stream.rate_hz = rate_hz;
    stream.card.output_stage = mirax::DcBlocker(rate_hz);
    OPL3_Reset(&stream.card.chip, rate_hz);
    stream.position = 0;
    stream.queue.head = stream.queue.tail = 0;
    stream.late = {};
}

__attribute__((export_name("sound_queue"))) int sound_queue(uint32_t frame, uint32_t reg, uint32_t value) {
    if (stream.queue.full()) return 0;
    stream.queue.push({frame, uint8_t(reg), uint8_t(value)});
    return 1;
}

__attribute__((export_name("sound_render"))) void sound_render(uint32_t count) {
    if (count > SOUND_BLOCK_SAMPLES) count = SOUND_BLOCK_SAMPLES;
    stream.card.at = 0;
    mirax::render_with_writes(stream.queue, stream.card, stream.rate_hz, 0, stream.position, stream.position + count,
                              stream.late);
}

__attribute__((export_name("sound_output"))) float* sound_output() { return stream.card.output; }
__attribute__((export_name("sound_late_writes"))) uint32_t sound_late_writes() { return uint32_t(stream.late.count); }
__attribute__((export_name("sound_block_samples"))) uint32_t sound_block_samples() { return SOUND_BLOCK_SAMPLES; }

}  // extern "C"
