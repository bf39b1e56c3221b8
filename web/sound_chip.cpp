// The page's sound card, compiled to a standalone WebAssembly module (no
// imports) that the AudioWorklet runs: Nuked OPL3 driven as AdPlug's
// CNemuopl drives it (buffered register writes, stereo mixed to mono by
// halving the sum), through its first register bank only, as an OPL2 is
// (opl_bank_one.c), fed with frame-stamped register writes that it plays at
// the sample where their frame begins, exactly as mirax-capture renders its
// WAV.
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
#include "sound/sound_timing.h"

#include "web/opl_bank_one.h"

namespace {

constexpr uint32_t SOUND_BLOCK_SAMPLES = 1024;
constexpr uint32_t QUEUE_WRITES = 1u << 14;  // a power of two: the indices wrap

struct QueuedWrite {
    uint32_t frame = 0;
    uint8_t reg = 0;  // 00h..FFh: the first bank, all an OPL2 has (see opl_bank_one.c)
    uint8_t value = 0;
};

// One stream of the card: the chip, the writes not yet played and the
// position in samples since sound_start.
struct SoundStream {
    opl3_chip chip{};
    uint32_t rate_hz = 48000;
    mirax::DcBlocker output_stage{48000};
    uint64_t position = 0;
    QueuedWrite queue[QUEUE_WRITES]{};
    uint32_t head = 0;  // next write to play
    uint32_t tail = 0;  // where the next queued write goes
    uint32_t late_writes = 0;
    int16_t stereo[2 * SOUND_BLOCK_SAMPLES]{};
    float output[SOUND_BLOCK_SAMPLES]{};
};

SoundStream stream;

// Renders `count` samples into output[offset..], mono, as AdPlug mixes the
// two sides of the chip.
void render_samples(uint32_t offset, uint32_t count) {
    if (count == 0) return;
    opl_bank_one_stream(&stream.chip, stream.stereo, count);
    for (uint32_t i = 0; i < count; ++i) {
        int16_t mono = int16_t((int32_t(stream.stereo[2 * i]) + stream.stereo[2 * i + 1]) >> 1);
        stream.output[offset + i] = float(stream.output_stage.step(mono)) * (1.0f / 32768.0f);
    }
    stream.position += count;
}

}  // namespace

extern "C" {

__attribute__((export_name("sound_start"))) void sound_start(uint32_t rate_hz) {
    stream.rate_hz = rate_hz;
    stream.output_stage = mirax::DcBlocker(rate_hz);
    OPL3_Reset(&stream.chip, rate_hz);
    stream.position = 0;
    stream.head = stream.tail = 0;
    stream.late_writes = 0;
}

__attribute__((export_name("sound_queue"))) int sound_queue(uint32_t frame, uint32_t reg, uint32_t value) {
    if (stream.tail - stream.head == QUEUE_WRITES) return 0;
    QueuedWrite& w = stream.queue[stream.tail % QUEUE_WRITES];
    w.frame = frame;
    w.reg = uint8_t(reg);
    w.value = uint8_t(value);
    ++stream.tail;
    return 1;
}

__attribute__((export_name("sound_render"))) void sound_render(uint32_t count) {
    if (count > SOUND_BLOCK_SAMPLES) count = SOUND_BLOCK_SAMPLES;
    uint32_t done = 0;
    while (done < count) {
        uint64_t end = stream.position + (count - done);
        // Play every write due before the end of this block, each at the
        // first sample of its frame; a write already due is played now.
        while (stream.head != stream.tail) {
            const QueuedWrite& w = stream.queue[stream.head % QUEUE_WRITES];
            uint64_t due = mirax::sample_of_frame(w.frame, stream.rate_hz);
            if (due >= end) break;
            if (due > stream.position) break;
            if (due < stream.position) ++stream.late_writes;
            OPL3_WriteRegBuffered(&stream.chip, w.reg, w.value);
            ++stream.head;
        }
        uint64_t stop = end;
        if (stream.head != stream.tail) {
            uint64_t due = mirax::sample_of_frame(stream.queue[stream.head % QUEUE_WRITES].frame, stream.rate_hz);
            if (due < stop) stop = due;
        }
        uint32_t n = uint32_t(stop - stream.position);
        render_samples(done, n);
        done += n;
    }
}

__attribute__((export_name("sound_output"))) float* sound_output() { return stream.output; }
__attribute__((export_name("sound_late_writes"))) uint32_t sound_late_writes() { return stream.late_writes; }
__attribute__((export_name("sound_block_samples"))) uint32_t sound_block_samples() { return SOUND_BLOCK_SAMPLES; }

}  // extern "C"
