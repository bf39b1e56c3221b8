// The live page as a visitor meets it: a still with "click to start", then
// the intro on the audio clock at 70.086 frames a second with every
// register write in time, a hidden tab that pauses it, Esc and the text
// screen, and a second run.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { TIMEOUTS, capture, skipIf, waitRunning, withPage } from './browser.mjs';
import { readPng } from './files.mjs';

const FRAME_RATE_HZ = 25175000 / (800 * 449);
const MEASURED_S = 10;
const SETTLE_S = 2;

const status = (page) => page.evaluate(() => window.mirax.status());

// Frames a second from (time ms, frame) pairs: the least-squares slope.
function frameRate(timing) {
  const n = timing.length;
  const meanT = timing.reduce((sum, [t]) => sum + t, 0) / n;
  const meanF = timing.reduce((sum, [, f]) => sum + f, 0) / n;
  let covariance = 0;
  let variance = 0;
  for (const [t, f] of timing) {
    covariance += (t - meanT) * (f - meanF);
    variance += (t - meanT) * (t - meanT);
  }
  return (covariance / variance) * 1000;
}

// The picture on the visible canvas at its own size: the canvas holds it
// at integer factors, so every block's first pixel is a source pixel.
async function shownPicture(page, width, height) {
  const encoded = await page.evaluate((w, h) => {
    const canvas = document.getElementById('screen');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const factorX = canvas.width / w;
    const factorY = canvas.height / h;
    const out = new Uint8Array(w * h * 4);
    for (let y = 0; y < h; ++y) {
      for (let x = 0; x < w; ++x) {
        const from = ((y * factorY) * canvas.width + x * factorX) * 4;
        out.set(pixels.subarray(from, from + 4), (y * w + x) * 4);
      }
    }
    let text = '';
    for (let i = 0; i < out.length; i += 0x8000) text += String.fromCharCode(...out.subarray(i, i + 0x8000));
    return btoa(text);
  }, width, height);
  return Buffer.from(encoded, 'base64');
}

test('the live page', async (t) => {
  await withPage(async ({ url, browser, folder }) => {
    if (skipIf(t, !browser.liveSound && 'its AudioContext runs only with a sound server, and pulseaudio is not installed')) return;
    const page = await browser.open(url);

    await t.test('opens on the scene, still, with one click-to-start overlay', async () => {
      await page.waitForSelector('#start:not([hidden])', { timeout: TIMEOUTS.load_ms });
      const text = await page.$eval('#start', (button) => button.textContent);
      assert.match(text, /click to start/);
      await sleep(300);
      assert.deepEqual(await status(page), { state: 'ready', frame: 0, shown: 0 });
    });

    await t.test(`runs at ${FRAME_RATE_HZ.toFixed(3)} fps within 0.1% for ${MEASURED_S} s, no write late`, async (t) => {
      await page.click('#start');
      await waitRunning(page, { frames: 10 });
      // The first seconds compile the sound emulator's hot code; the rate is
      // the running page's.
      await sleep(SETTLE_S * 1000);
      // The frames follow the audio clock, so a stall of the browser's audio
      // output (a busy machine starving it for a few tens of milliseconds)
      // slows them with it, and one stall costs a 10 s window its 0.1%. A
      // window that misses is measured once more; the page fails when both
      // do. The audio clock's pace is printed beside each rate.
      for (let attempt = 1; attempt <= 2; ++attempt) {
        const [from, audioFrom] = await page.evaluate(() => window.mirax.clock());
        await sleep(MEASURED_S * 1000);
        const [to, audioTo] = await page.evaluate(() => window.mirax.clock());
        const timing = (await page.evaluate(() => window.mirax.timing())).filter(([time]) => time >= from);
        const rate = frameRate(timing);
        const audioPace = (audioTo - audioFrom) / ((to - from) / 1000);
        const measured = `${rate.toFixed(4)} fps over ${timing.length} pictures, audio clock at ${audioPace.toFixed(5)} of real time`;
        t.diagnostic(`window ${attempt}: ${measured}`);
        if (Math.abs(rate / FRAME_RATE_HZ - 1) < 0.001) break;
        if (attempt === 2) assert.fail(measured);
      }
      const stats = await page.evaluate(() => window.mirax.workletStats());
      assert.equal(stats.late, 0, 'register writes late');
      assert.ok(stats.samples > MEASURED_S * 40000, `${stats.samples} samples played`);
    });

    await t.test('a hidden tab pauses picture and sound and resumes without catching up', async () => {
      const other = await browser.browser.newPage();
      await other.bringToFront();
      await page.waitForFunction(() => document.hidden);
      await page.waitForFunction(() => window.mirax.status().state === 'paused', { polling: 100 }).catch(() => {});
      const paused = await status(page);
      assert.equal(paused.state, 'paused');
      await sleep(1000);
      assert.deepEqual(await status(page), paused, 'nothing runs while hidden');
      await page.bringToFront();
      await page.waitForFunction(() => window.mirax.status().state === 'running', { timeout: TIMEOUTS.start_ms });
      await sleep(500);
      const resumed = await status(page);
      // Half a second is 35 frames; a catch-up would add the 84 of the hidden
      // stretch.
      assert.ok(resumed.shown - paused.shown < 50, `${resumed.shown - paused.shown} frames in 0.5 s`);
      assert.ok(resumed.shown > paused.shown);
      await other.close();
      assert.equal((await page.evaluate(() => window.mirax.workletStats())).late, 0, 'register writes late');
    });

    await t.test('Esc shows the text screen DOS leaves, with a way to run again', async () => {
      await page.keyboard.press('Escape');
      await page.waitForSelector('#again:not([hidden])');
      assert.equal((await status(page)).state, 'exited');
      const exitPath = join(folder, 'exit.png');
      capture(['--frames', '1', '--exit-screen', exitPath]);
      const expected = readPng(exitPath);
      const shown = await shownPicture(page, expected.width, expected.height);
      // The blinking cursor's cell is left out.
      const cursorRow = 22;
      let differing = 0;
      for (let y = 0; y < expected.height; ++y) {
        for (let x = 0; x < expected.width; ++x) {
          if (Math.floor(y / 16) === cursorRow && x < 8) continue;
          const i = (y * expected.width + x) * 4;
          if (shown.compare(expected.rgba, i, i + 4, i, i + 4) !== 0) ++differing;
        }
      }
      assert.equal(differing, 0, 'pixels that differ from mirax-capture --exit-screen');
    });

    await t.test('runs again from the start', async () => {
      await page.click('#again');
      await waitRunning(page);
      assert.ok((await status(page)).shown < 200);
    });

  });
});
