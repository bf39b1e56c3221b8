// The sound card in the audio thread: sound.wasm (Nuked OPL3 and its feed)
// renders a block of the chip's samples at a time, handed out one render
// quantum after another; register writes arrive from the page stamped with
// their frame and are played at the first sample of that frame.
//
// processorOptions: module (the compiled sound.wasm) and, optionally,
// writes (a Uint32Array of pairs: frame, reg << 8 | value).
// Messages in: {writes}: more writes; 'stats': answer {late, samples};
// {record: N}: answer {recorded, from, rate} with the next N samples handed
// out, `from` the stream's sample they start at; {hold: true | false, seq}:
// from the next render quantum on, the stream holds (silence, the stream
// and its counters standing still) or goes on, answered with {seq,
// heldFrames, samples}: the context frames held since the stream started,
// and the stream's samples handed out so far.
// Message out: {started: F} once, F being the context's sample frame at
// which the stream's first sample plays.
class MiraxSound extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { module, writes } = options.processorOptions;
    this.chip = new WebAssembly.Instance(module, {}).exports;
    this.chip._initialize();
    this.chip.sound_start(sampleRate);
    this.blockSamples = this.chip.sound_block_samples();
    // The chip's output block, a view of its memory.
    this.block = null;
    // The next sample of the block to hand out: none yet.
    this.blockAt = this.blockSamples;
    this.pending = [];
    this.offset = 0;
    this.samples = 0;
    this.started = false;
    // {from, at, data} while a record is asked for.
    this.recording = null;
    this.holding = false;
    this.heldFrames = 0;
    if (writes) this.pending.push(writes);
    this.port.onmessage = (event) => {
      if (event.data === 'stats') {
        this.port.postMessage({ late: this.chip.sound_late_writes(), samples: this.samples });
      } else if (event.data.record) {
        this.recording = { from: this.samples, at: 0, data: new Float32Array(event.data.record) };
      } else if (event.data.writes) {
        this.pending.push(event.data.writes);
      } else if (event.data.hold !== undefined) {
        this.holding = event.data.hold;
        this.port.postMessage({ seq: event.data.seq, heldFrames: this.heldFrames, samples: this.samples });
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

  // The next block of the chip's samples, with every write received so far
  // in its queue.
  renderBlock() {
    this.feed();
    this.chip.sound_render(this.blockSamples);
    if (!this.block || this.block.buffer !== this.chip.memory.buffer) {
      this.block = new Float32Array(this.chip.memory.buffer, this.chip.sound_output(), this.blockSamples);
    }
    this.blockAt = 0;
  }

  process(inputs, outputs) {
    if (!this.started) {
      this.started = true;
      this.port.postMessage({ started: currentFrame });
    }
    const channels = outputs[0];
    const count = channels[0].length;
    if (this.holding) {
      // The outputs come filled with silence.
      this.heldFrames += count;
      return true;
    }
    // Sample by sample, without a view or an iterator a quantum: this runs
    // hundreds of times a second for as long as the intro plays, and
    // Firefox does not collect a worklet's garbage for hours (docs/web.md,
    // "What grows in Firefox").
    for (let done = 0; done < count;) {
      if (this.blockAt === this.blockSamples) this.renderBlock();
      const n = Math.min(count - done, this.blockSamples - this.blockAt);
      for (let c = 0; c < channels.length; ++c) {
        const channel = channels[c];
        for (let i = 0; i < n; ++i) channel[done + i] = this.block[this.blockAt + i];
      }
      this.blockAt += n;
      done += n;
    }
    if (this.recording) this.keep(channels[0]);
    this.samples += count;
    return true;
  }

  // Copies the quantum just handed out into the record asked for; sends it
  // once full.
  keep(output) {
    const record = this.recording;
    const n = Math.min(output.length, record.data.length - record.at);
    record.data.set(output.subarray(0, n), record.at);
    record.at += n;
    if (record.at === record.data.length) {
      this.port.postMessage({ recorded: record.data, from: record.from, rate: sampleRate }, [record.data.buffer]);
      this.recording = null;
    }
  }
}

registerProcessor('mirax-sound', MiraxSound);
