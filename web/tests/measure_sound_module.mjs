// Times sound modules side by side under node: each renders 60 s at
// 48 kHz of the same pseudo-random register writes (three frames of up to
// five writes per 1,024-sample block), in turn, ROUNDS times, and prints
// the seconds of each render and a digest of all its samples (the same
// digest: the same samples).
//
//   node web/tests/measure_sound_module.mjs ROUNDS A/sound.wasm B/sound.wasm ...
import { readFileSync } from 'node:fs';

const RATE_HZ = 48000;
const SECONDS = 60;
const BLOCK_SAMPLES = 1024;
const [rounds, ...paths] = process.argv.slice(2);

async function load(path) {
  const { instance } = await WebAssembly.instantiate(readFileSync(path), {});
  instance.exports._initialize();
  return instance.exports;
}

function render(module) {
  let state = 1;
  const next = () => (state = (Math.imul(state, 1103515245) + 12345) >>> 0) >>> 8;
  module.sound_start(RATE_HZ);
  let frame = 0;
  let digest = 0;
  const started = performance.now();
  for (let at = 0; at < RATE_HZ * SECONDS; at += BLOCK_SAMPLES) {
    for (let f = 0; f < 3; ++f, ++frame) {
      for (let n = next() % 6; n > 0; --n) module.sound_queue(frame, next() & 0xff, next() & 0xff);
    }
    module.sound_render(BLOCK_SAMPLES);
    const words = new Uint32Array(module.memory.buffer, module.sound_output(), BLOCK_SAMPLES);
    for (let i = 0; i < BLOCK_SAMPLES; ++i) {
      digest = Math.imul(digest ^ words[i], 0x9e3779b1);
      digest = (digest ^ (digest >>> 15)) >>> 0;
    }
  }
  return { seconds: (performance.now() - started) / 1000, digest };
}

const modules = await Promise.all(paths.map(load));
for (let round = 0; round < Number(rounds); ++round) {
  modules.forEach((module, i) => {
    const { seconds, digest } = render(module);
    console.log(`${paths[i]}: ${seconds.toFixed(3)} s, digest ${digest.toString(16).padStart(8, '0')}`);
  });
}
