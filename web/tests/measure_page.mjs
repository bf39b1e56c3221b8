// For scripts/measure-web-cpu.sh: opens the site in headed Chromium on
// $DISPLAY with a viewport of WIDTH x HEIGHT device pixels at RATIO device
// pixels per CSS pixel, starts the intro, writes the browser's process id
// and profile folder to PID_FILE, and every half second a line
// "MILLISECONDS SHOWN" (wall clock, frames shown so far) to FRAMES_FILE,
// until SECONDS have passed since the launch; then ends it and prints the
// page's state as JSON.
//
//   node measure_page.mjs SITE_DIR SECONDS PID_FILE FRAMES_FILE WIDTH HEIGHT RATIO
import { appendFileSync, writeFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { launch, serve } from './launch.mjs';

const [site, seconds, pidFile, framesFile, width, height, ratio] = process.argv.slice(2);
const started = Date.now();
const cssWidth = Number(width) / Number(ratio);
const cssHeight = Number(height) / Number(ratio);
const server = await serve(site);
const chromium = await launch({
  engine: 'chromium',
  headless: false,
  extraArgs: [`--window-size=${cssWidth},${cssHeight}`, '--window-position=0,0', `--force-device-scale-factor=${ratio}`],
});
writeFileSync(pidFile, `${chromium.pid} ${chromium.profile}\n`);
try {
  const page = await chromium.browser.newPage();
  // The window's outer size less its frame is the viewport: the window is
  // set so that the viewport is the size asked for.
  const frame = await page.evaluate(() => [outerWidth - innerWidth, outerHeight - innerHeight]);
  const cdp = await page.createCDPSession();
  const { windowId } = await cdp.send('Browser.getWindowForTarget');
  await cdp.send('Browser.setWindowBounds', {
    windowId, bounds: { left: 0, top: 0, width: cssWidth + frame[0], height: cssHeight + frame[1] },
  });
  page.on('console', (entry) => {
    if (entry.type() === 'error') chromium.errors.push(`console: ${entry.text()}`);
  });
  page.on('pageerror', (error) => chromium.errors.push(`page: ${error.message}`));
  await page.goto(server.url);
  const shown = await page.evaluate(() => [innerWidth * devicePixelRatio, innerHeight * devicePixelRatio, devicePixelRatio]);
  if (shown[0] !== Number(width) || shown[1] !== Number(height) || shown[2] !== Number(ratio)) {
    throw new Error(`the viewport is ${shown[0]}x${shown[1]} device pixels at ratio ${shown[2]}, not ${width}x${height} at ${ratio}`);
  }
  await page.waitForSelector('#start:not([hidden])', { timeout: 30000 });
  await page.click('#start');
  const until = started + seconds * 1000 + 3000;
  while (Date.now() < until) {
    const { shown: frames } = await page.evaluate(() => window.mirax.status());
    appendFileSync(framesFile, `${Date.now()} ${frames}\n`);
    await sleep(500);
  }
  const status = await page.evaluate(() => window.mirax.status());
  const stats = await page.evaluate(() => window.mirax.workletStats());
  console.log(JSON.stringify({ ...status, ...stats, viewport: `${width}x${height}@${ratio}`, errors: chromium.errors }));
} finally {
  await chromium.close();
  await server.close();
}
