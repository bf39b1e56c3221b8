// index.html?frame=N draws frame N and hashes its RGBA bytes: the hash must
// be that of mirax-capture's frame-N.png, for frames that exercise
// different parts of the intro.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { join } from 'node:path';
import { test } from 'node:test';
import { TIMEOUTS, capture, withPage } from './browser.mjs';
import { readPng } from './files.mjs';

const FRAMES = [
  [0, 'the scene before the first frame'],
  [1, 'the first frame'],
  [388, 'the lens window wrapped past the end of the picture'],
  [1020, 'the first page melting'],
];

test('?frame=N hashes the same pixels as mirax-capture --png', async () => {
  await withPage(async ({ url, browser, folder }) => {
    const last = Math.max(...FRAMES.map(([frame]) => frame));
    capture(['--frames', String(last), '--png', folder]);
    const page = await browser.open();
    for (const [frame, what] of FRAMES) {
      const png = readPng(join(folder, `frame-${String(frame).padStart(6, '0')}.png`));
      assert.equal(png.width * png.height, 320 * 200);
      const expected = createHash('sha256').update(png.rgba).digest('hex');
      await page.goto(`${url}index.html?frame=${frame}`);
      await page.waitForSelector('#screen[data-frame-sha256]', { timeout: TIMEOUTS.load_ms });
      const actual = await page.$eval('#screen', (canvas) => canvas.getAttribute('data-frame-sha256'));
      assert.equal(actual, expected, `frame ${frame} (${what})`);
    }
  });
});

test('?frame= with a value that is not a frame number says so on the page', async () => {
  await withPage(async ({ url, browser }) => {
    const page = await browser.open(`${url}index.html?frame=-3`);
    await page.waitForSelector('#message:not([hidden])');
    const text = await page.$eval('#message', (element) => element.textContent);
    assert.match(text, /bad frame '-3'/);
    assert.equal(await page.$eval('#screen', (canvas) => canvas.hasAttribute('data-frame-sha256')), false);
    await page.close();
  }, { allowErrors: [/bad frame '-3'/] });
});
