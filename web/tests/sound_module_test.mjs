// The page's sound module computes only the first of the chip's two
// register banks, the only one an OPL2 has; it must give the very samples
// of the whole chip computed (sound-whole-chip.wasm, built beside it) for
// any writes to that bank. Both are fed the same random writes, weighted
// towards key-ons, the rhythm register and fast envelopes, at three rates.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

const modules = process.env.MIRAX_WEB_MODULES;
const SECONDS = 20;
const BLOCK_SAMPLES = 1024;

async function load(name) {
  const { instance } = await WebAssembly.instantiate(readFileSync(join(modules, name)), {});
  instance.exports._initialize();
  return instance.exports;
}

// The same pseudo-random writes on every run.
function writer(seed) {
  let state = seed;
  const next = () => {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    return state >>> 8;
  };
  return (frame, chips) => {
    for (let n = next() % 6; n > 0; --n) {
      let reg = next() & 0xff;
      if (next() % 3 === 0) reg = 0xb0 + (next() % 9);
      else if (next() % 7 === 0) reg = 0xbd;
      else if (next() % 5 === 0) reg = 0x60 + (next() % 22);
      const value = next() & 0xff;
      for (const chip of chips) chip.sound_queue(frame, reg, value);
    }
  };
}

test('the first bank alone sounds as the whole chip', async (t) => {
  const page = await load('sound.wasm');
  const whole = await load('sound-whole-chip.wasm');
  for (const rate of [48000, 44100, 49716]) {
    await t.test(`at ${rate} Hz`, () => {
      const write = writer(rate);
      page.sound_start(rate);
      whole.sound_start(rate);
      let frame = 0;
      let peak = 0;
      for (let at = 0; at < rate * SECONDS; at += BLOCK_SAMPLES) {
        for (let f = 0; f < 3; ++f) write(frame++, [page, whole]);
        page.sound_render(BLOCK_SAMPLES);
        whole.sound_render(BLOCK_SAMPLES);
        const got = new Float32Array(page.memory.buffer, page.sound_output(), BLOCK_SAMPLES);
        const want = new Float32Array(whole.memory.buffer, whole.sound_output(), BLOCK_SAMPLES);
        for (let i = 0; i < BLOCK_SAMPLES; ++i) {
          if (got[i] !== want[i]) assert.fail(`sample ${at + i} is ${got[i]}, the whole chip's ${want[i]}`);
          peak = Math.max(peak, Math.abs(want[i]));
        }
      }
      assert.ok(peak > 0.05, `the writes made sound (peak ${peak})`);
    });
  }
});
