// The sound card in the audio thread: sound.wasm (Nuked OPL3 and its feed)
// renders every block; register writes arrive from the page stamped with
// their frame and are played at the first sample of that frame.
//
// processorOptions: module (the compiled sound.wasm) and, optionally,
// writes (a Uint32Array of pairs: frame, reg << 8 | value).
// Messages in: {writes}: more writes; 'stats': answer {late, samples}.
// Message out: {started: F} once, F being the context's sample frame at
// which the stream's first sample plays.
class MiraxSound extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { module, writes } = options.processorOptions;
    this.chip = new WebAssembly.Instance(module, {}).exports;
    this.chip._initialize();
    this.chip.sound_start(sampleRate);
    this.pending = [];
    this.offset = 0;
    this.samples = 0;
    this.started = false;
    if (writes) this.pending.push(writes);
    this.port.onmessage = (event) => {
      if (event.data === 'stats') {
        this.port.postMessage({ late: this.chip.sound_late_writes(), samples: this.samples });
      } else if (event.data.writes) {
        this.pending.push(event.data.writes);
      }
    };
  }

  // Moves pending writes into the chip's queue as far as it has room.
  feed() {
    while (this.pending.length > 0) {
      const words = this.pending[0];
      for (; this.offset < words.length; this.offset += 2) {
        const regValue = words[this.offset + 1];
        if (!this.chip.sound_queue(words[this.offset], regValue >> 8, regValue & 0xff)) return;
      }
      this.pending.shift();
      this.offset = 0;
    }
  }

  process(inputs, outputs) {
    if (!this.started) {
      this.started = true;
      this.port.postMessage({ started: currentFrame });
    }
    this.feed();
    const channels = outputs[0];
    const count = channels[0].length;
    this.chip.sound_render(count);
    const rendered = new Float32Array(this.chip.memory.buffer, this.chip.sound_output(), count);
    for (const channel of channels) channel.set(rendered);
    this.samples += count;
    return true;
  }
}

registerProcessor('mirax-sound', MiraxSound);
