// The picture as the screen shows it, at window sizes from a phone in
// portrait to a large monitor, at one and two device pixels per CSS pixel:
// 4:3 within one device pixel, centred, and sharp. Sharp is measured on a
// screenshot of ?frame=1020 (the first page melting, many colours): the
// share of the picture's device pixels whose colour is none of the frame's
// own colours, which is what a linear scale blends between neighbours;
// and every colour of the frame is there, so that the picture is the frame.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { TIMEOUTS, capture, withPage } from './browser.mjs';
import { readPng } from './files.mjs';

const FRAME = 1020;
const SIZES = [[640, 480], [1280, 720], [1920, 1080], [960, 664], [390, 844]];
const RATIOS = [1, 2];
const MOST_BLENDED = 0.15;

// The colours of an RGBA buffer as 24-bit numbers.
function coloursOf(rgba) {
  const colours = new Set();
  for (let i = 0; i < rgba.length; i += 4) colours.add((rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]);
  return colours;
}

// Of the pixels of `shot` inside `box` (device pixels, edges rounded to
// whole pixels): the share whose colour is not in `colours`, and how many
// of `colours` are missing.
function blendedShare(shot, box, colours) {
  const left = Math.round(box.left);
  const top = Math.round(box.top);
  const right = Math.round(box.right);
  const bottom = Math.round(box.bottom);
  const seen = new Set();
  let blended = 0;
  for (let y = top; y < bottom; ++y) {
    for (let x = left; x < right; ++x) {
      const i = (y * shot.width + x) * 4;
      const colour = (shot.rgba[i] << 16) | (shot.rgba[i + 1] << 8) | shot.rgba[i + 2];
      if (colours.has(colour)) seen.add(colour);
      else ++blended;
    }
  }
  return { share: blended / ((right - left) * (bottom - top)), missing: colours.size - seen.size };
}

test(`?frame=${FRAME}: 4:3, centred and at most ${MOST_BLENDED * 100}% blended at every size`, async (t) => {
  await withPage(async ({ url, browser, folder }) => {
    capture(['--frames', String(FRAME), '--png', folder]);
    const colours = coloursOf(readPng(join(folder, `frame-${String(FRAME).padStart(6, '0')}.png`)).rgba);
    for (const [width, height] of SIZES) {
      for (const ratio of RATIOS) {
        await t.test(`${width}x${height} CSS pixels at ${ratio} device pixels each`, async (t) => {
          const page = await browser.open(`${url}index.html?frame=${FRAME}`, { width, height, deviceScaleFactor: ratio });
          try {
            await page.waitForSelector('#screen[data-frame-sha256]', { timeout: TIMEOUTS.load_ms });
            // The picture alone: controls, hints and messages would count as
            // blended pixels.
            await page.addStyleTag({ content: '* { visibility: hidden !important; } #screen { visibility: visible !important; }' });
            const css = await page.$eval('#screen', (canvas) => {
              const { left, top, right, bottom } = canvas.getBoundingClientRect();
              return { left, top, right, bottom, ratio: devicePixelRatio };
            });
            assert.equal(css.ratio, ratio, 'devicePixelRatio');
            const box = Object.fromEntries(['left', 'top', 'right', 'bottom'].map((edge) => [edge, css[edge] * ratio]));
            const [screenWidth, screenHeight] = [width * ratio, height * ratio];
            const [shownWidth, shownHeight] = [box.right - box.left, box.bottom - box.top];
            const where = `${shownWidth}x${shownHeight} at (${box.left}, ${box.top}) of ${screenWidth}x${screenHeight}`;
            assert.ok(Math.abs(shownHeight - (shownWidth * 3) / 4) <= 1 && Math.abs(shownWidth - (shownHeight * 4) / 3) <= 1,
              `not 4:3: ${where}`);
            assert.ok(Math.abs(box.left - (screenWidth - box.right)) <= 1 && Math.abs(box.top - (screenHeight - box.bottom)) <= 1,
              `not centred: ${where}`);
            assert.ok(box.left >= 0 && box.top >= 0 && box.right <= screenWidth && box.bottom <= screenHeight,
              `outside the window: ${where}`);
            const shot = readPng(Buffer.from(await page.screenshot({ type: 'png' })));
            assert.deepEqual([shot.width, shot.height], [screenWidth, screenHeight], 'the screenshot is in device pixels');
            const { share, missing } = blendedShare(shot, box, colours);
            t.diagnostic(`${(share * 100).toFixed(1)}% blended, ${where}`);
            assert.ok(share <= MOST_BLENDED, `${(share * 100).toFixed(1)}% of the picture blended, ${where}`);
            // Every size here is over 320x200 device pixels, so each of the
            // frame's pixels, and each colour, is shown at least once.
            assert.equal(missing, 0, `of the frame's ${colours.size} colours, missing from the picture`);
          } finally {
            await page.close();
          }
        });
      }
    }
  });
});
