// The worklet's sound, rendered in an OfflineAudioContext from the writes
// the page's intro made, must equal mirax-capture --wav --rate 48000
// sample for sample.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { TIMEOUTS, capture, withPage } from './browser.mjs';
import { readWav } from './files.mjs';

const RATE_HZ = 48000;
const SECONDS = 10;
// Frame 701 begins after 10 s (sample 480087 at 48 kHz), so the writes up
// to it cover the whole stretch.
const FRAMES = 701;

// In the page: the writes of frames 0..FRAMES, through the worklet, as
// 16-bit samples in base64.
async function renderInPage(rate, samples) {
  const writes = window.mirax.writes();
  const context = new OfflineAudioContext(1, samples, rate);
  await context.audioWorklet.addModule('sound-worklet.js');
  const node = new AudioWorkletNode(context, 'mirax-sound', {
    numberOfInputs: 0,
    outputChannelCount: [1],
    processorOptions: { module: await window.mirax.soundModule(), writes },
  });
  node.connect(context.destination);
  const rendered = (await context.startRendering()).getChannelData(0);
  const pcm = new Int16Array(rendered.length);
  for (let i = 0; i < rendered.length; ++i) pcm[i] = Math.round(rendered[i] * 32768);
  let text = '';
  const bytes = new Uint8Array(pcm.buffer);
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

test('10 s through the worklet equal mirax-capture --wav --rate 48000', async () => {
  await withPage(async ({ url, browser, folder }) => {
    const wavPath = join(folder, 'tune.wav');
    capture(['--frames', String(FRAMES), '--wav', wavPath, '--rate', String(RATE_HZ)]);
    const wav = readWav(wavPath);
    assert.equal(wav.rate, RATE_HZ);
    const samples = RATE_HZ * SECONDS;
    assert.ok(wav.samples.length >= samples, `the WAV holds ${wav.samples.length} samples`);

    const page = await browser.open(`${url}index.html?frame=${FRAMES}`);
    await page.waitForSelector('#screen[data-frame-sha256]', { timeout: TIMEOUTS.load_ms });
    const encoded = await page.evaluate(renderInPage, RATE_HZ, samples);
    const bytes = Buffer.from(encoded, 'base64');
    const web = new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length / 2);
    assert.equal(web.length, samples);

    let first = -1;
    let differing = 0;
    for (let i = 0; i < samples; ++i) {
      if (web[i] !== wav.samples[i]) {
        if (first < 0) first = i;
        ++differing;
      }
    }
    assert.equal(first, -1, `${differing} samples differ, the first at ${first}: ${web[first]} instead of ${wav.samples[first]}`);
    // Not silence: the tune plays.
    assert.ok(web.some((sample) => Math.abs(sample) > 1000));
  });
});
