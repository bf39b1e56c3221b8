// For scripts/measure-web-cpu.sh and scripts/longrun-web.sh: opens the
// site in headed ENGINE (chromium or firefox) on $DISPLAY with a viewport
// of WIDTH x HEIGHT device pixels at RATIO device pixels per CSS pixel,
// starts the intro, writes the browser's process id and (Chromium's)
// profile folder to PID_FILE, and every half second (MIRAX_POLL_MS) a line
// "MILLISECONDS SHOWN" (wall clock, frames shown so far) to FRAMES_FILE,
// until SECONDS have passed since the launch; then ends it and prints the
// page's state as JSON. MOBILE (`mobile`) emulates a phone: a touch
// screen and a mobile viewport of that size in a larger window (headed
// Chromium makes no window under 500 CSS pixels wide). Firefox's viewport
// is always set by emulation inside its window.
//
//   node measure_page.mjs ENGINE SITE_DIR SECONDS PID_FILE FRAMES_FILE WIDTH HEIGHT RATIO [mobile]
import { appendFileSync, writeFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { launch, serve } from './launch.mjs';

const [engine, site, seconds, pidFile, framesFile, width, height, ratio, mode] = process.argv.slice(2);
const started = Date.now();
const mobile = mode === 'mobile';
const cssWidth = Number(width) / Number(ratio);
const cssHeight = Number(height) / Number(ratio);
// How often the page is asked for its frame counter.
const POLL_MS = Number(process.env.MIRAX_POLL_MS || 500);
// How long the page may take to offer its start.
const START_TIMEOUT_MS = 30000;
const server = await serve(site);
// Emulated viewports sit in a window at least this large (CSS pixels).
const WINDOW_LEAST = [640, 480];
const emulated = mobile || engine === 'firefox';
const windowSize = emulated
  ? [Math.max(WINDOW_LEAST[0], cssWidth + 40), Math.max(WINDOW_LEAST[1], cssHeight + 40)] : [cssWidth, cssHeight];
const browser = await launch({
  engine,
  headless: false,
  // Firefox writes its memory reports (what about:memory shows) into its
  // TMPDIR whenever "memory report" is written into
  // TMPDIR/debug_info_trigger (scripts/longrun-web.sh).
  firefoxPrefs: process.env.MIRAX_FIREFOX_MEMORY_REPORTS ? { 'memory_info_dumper.watch_fifo.enabled': true } : {},
  extraArgs: engine === 'firefox'
    ? [`--width=${windowSize[0]}`, `--height=${windowSize[1] + 120}`]
    : [`--window-size=${windowSize[0]},${windowSize[1]}`, '--window-position=0,0',
      ...(emulated ? [] : [`--force-device-scale-factor=${ratio}`])],
});
writeFileSync(pidFile, `${browser.pid} ${browser.profile ?? ''}\n`);
// Ended from outside (the script's cleanup): the browser and the server go too.
for (const signal of ['SIGTERM', 'SIGINT']) {
  process.on(signal, () => {
    browser.close().finally(() => server.close()).finally(() => process.exit(1));
  });
}
try {
  const page = await browser.browser.newPage();
  if (emulated) {
    await page.setViewport({ width: cssWidth, height: cssHeight, deviceScaleFactor: Number(ratio), isMobile: mobile, hasTouch: mobile });
  } else {
    // The window's outer size less its frame is the viewport: the window is
    // set so that the viewport is the size asked for.
    const frame = await page.evaluate(() => [outerWidth - innerWidth, outerHeight - innerHeight]);
    const cdp = await page.createCDPSession();
    const { windowId } = await cdp.send('Browser.getWindowForTarget');
    await cdp.send('Browser.setWindowBounds', {
      windowId, bounds: { left: 0, top: 0, width: cssWidth + frame[0], height: cssHeight + frame[1] },
    });
  }
  page.on('console', (entry) => {
    if (entry.type() === 'error') browser.errors.push(`console: ${entry.text()}`);
  });
  page.on('pageerror', (error) => browser.errors.push(`page: ${error.message}`));
  await page.goto(server.url);
  const shown = await page.evaluate(() => [innerWidth * devicePixelRatio, innerHeight * devicePixelRatio, devicePixelRatio]);
  if (shown[0] !== Number(width) || shown[1] !== Number(height) || shown[2] !== Number(ratio)) {
    throw new Error(`the viewport is ${shown[0]}x${shown[1]} device pixels at ratio ${shown[2]}, not ${width}x${height} at ${ratio}`);
  }
  await page.waitForSelector('#start:not([hidden])', { timeout: START_TIMEOUT_MS });
  if (mobile) await page.tap('#start');
  else await page.click('#start');
  const until = started + seconds * 1000 + 3000;
  while (Date.now() < until) {
    const { shown: frames } = await page.evaluate(() => window.mirax.status());
    appendFileSync(framesFile, `${Date.now()} ${frames}\n`);
    await sleep(POLL_MS);
  }
  const status = await page.evaluate(() => window.mirax.status());
  const stats = await page.evaluate(() => window.mirax.workletStats());
  console.log(JSON.stringify({ engine, ...status, ...stats, viewport: `${width}x${height}@${ratio}${mobile ? ' mobile' : ''}`,
    errors: browser.errors }));
} finally {
  await browser.close();
  await server.close();
}
