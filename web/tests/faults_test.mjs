// The page under faults: every file that fails to load, comes back empty,
// cut short or broken, or never arrives ends in a message that names it and
// a way to try again; a start that gets no sound says so, and one with a
// sound server does not; a tab hidden at any moment stays paused; a flood
// of keys cannot delay Esc; the layout follows the pixel ratio; ?frame=
// takes plain decimal digits only and keeps its memory flat.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { ENGINE, TIMEOUTS, skipIf, soundServerProgram, startPage, waitRunning, withPage } from './browser.mjs';
import { serveFaulty } from './faulty_server.mjs';

const firefox = ENGINE === 'firefox';
const FRAME_RATE_HZ = 25175000 / (800 * 449);
// Each test here has a browser of its own, so that what one leaves behind
// (a page that plays, a service worker) cannot reach the next.
const OWN_BROWSER = { launchOptions: {} };
// What the browsers themselves report of the files broken on purpose: their
// HTTP errors (Chromium), the scripts cut short (both: a syntax error,
// whose wording depends on where the cut falls in the minified bundle;
// Firefox names it in the message of a plain Error), and
// the worklet's own error (Firefox).
const LOAD_ERRORS = [/Failed to load resource: the server responded with a status of (404|500|503)/,
  /^page: (Error: )?SyntaxError: /];
const WORKLET_ERRORS = [/Error: broken/, /_initialize is not a function/];

// Opens the site with `faults` on a server of its own and returns the
// failure message once it shows, with the retry button visible.
async function failureOf(browser, faults, path = '') {
  const server = await serveFaulty(process.env.MIRAX_WEB_SITE, faults);
  const page = await browser.open();
  try {
    // Not awaited: a page whose scripts never arrive never finishes loading.
    page.goto(`${server.url}${path}`).catch(() => {});
    await page.waitForSelector('#message.failed #retry:not([hidden])', { timeout: TIMEOUTS.load_ms });
    return await page.$eval('#status-text', (element) => element.textContent);
  } finally {
    await page.close();
    await server.close();
  }
}

const LOAD_FAULTS = [
  ['page.js', { status: 404 }, /scripts could not be loaded/],
  ['page.js', { status: 500 }, /scripts could not be loaded/],
  ['page.js', { body: 'empty' }, /did not start/],
  ['page.js', { body: 'half' }, /could not start/],
  ['page.js', { hang: true }, /did not start/],
  ['intro.js', { body: 'empty' }, /intro\.js is empty/],
  ['intro.js', { body: 'half' }, /intro\.js is broken/],
  ['intro.wasm', { status: 500 }, /intro\.wasm could not be loaded \(HTTP 500\)/],
  ['intro.wasm', { body: 'half' }, /intro\.wasm could not be started/],
  ['intro.wasm', { hang: true }, /intro\.wasm did not arrive/],
  ['sound.wasm', { body: 'half' }, /sound\.wasm is broken/],
  ['sound-worklet.js', { status: 404 }, /sound-worklet\.js could not be loaded \(HTTP 404\)/],
];

test('a file that fails, is broken or never arrives ends in a message and a retry', async () => {
  await withPage(async ({ browser }) => {
    const results = await Promise.all(LOAD_FAULTS.map(([name, fault]) => failureOf(browser, { [name]: fault })));
    LOAD_FAULTS.forEach(([name, fault, expected], i) => {
      assert.match(results[i], expected, `${name} ${JSON.stringify(fault)}`);
    });
  }, { ...OWN_BROWSER, allowErrors: LOAD_ERRORS });
});

test('the retry loads the page again once the file is there', async () => {
  await withPage(async ({ browser, url }) => {
    const page = await browser.open(url);
    await page.waitForSelector('#retry:not([hidden])', { timeout: TIMEOUTS.load_ms });
    await page.click('#retry');
    await page.waitForSelector('#start:not([hidden])', { timeout: TIMEOUTS.load_ms });
  }, { ...OWN_BROWSER, faults: { 'intro.wasm': { status: 503, times: 1 } }, allowErrors: LOAD_ERRORS });
});

test('a slow load shows its progress', async () => {
  await withPage(async ({ browser, url }) => {
    const page = await browser.open();
    page.goto(url).catch(() => {});
    await page.waitForFunction(() => /^loading [1-9][0-9]?%$/.test(document.getElementById('status-text').textContent) &&
      document.getElementById('progress').value > 0, { timeout: TIMEOUTS.load_ms });
    await page.waitForSelector('#start:not([hidden])', { timeout: TIMEOUTS.load_ms });
    assert.equal(await page.$eval('#message', (element) => element.hidden), true);
  }, { ...OWN_BROWSER, faults: { 'intro.wasm': { slow: 250 } } });
});

test('a sound worklet that fails when it starts says so and offers a retry', async () => {
  const cases = [
    ['sound.wasm cut to its first 8 bytes', { 'sound.wasm': { body: (bytes) => bytes.subarray(0, 8) } }],
    ['a worklet that throws', {
      'sound-worklet.js': { body: (bytes) => bytes.toString().replace('super();', "super(); throw new Error('broken');") },
    }],
  ];
  await withPage(async ({ browser }) => {
    for (const [what, faults] of cases) {
      const server = await serveFaulty(process.env.MIRAX_WEB_SITE, faults);
      try {
        const page = await browser.open(server.url);
        await page.waitForSelector('#start:not([hidden])', { timeout: TIMEOUTS.load_ms });
        await page.click('#start');
        await page.waitForSelector('#message.failed #retry:not([hidden])', { timeout: TIMEOUTS.start_ms });
        assert.match(await page.$eval('#status-text', (e) => e.textContent), /sound worklet (failed|did not start)/, what);
        await page.close();
      } finally {
        await server.close();
      }
    }
  }, { ...OWN_BROWSER, allowErrors: WORKLET_ERRORS });
});

test('a start without a gesture that gets no sound says so, and a real click starts it', async (t) => {
  if (firefox) {
    t.skip('Firefox has no switch that makes AudioContext.resume() wait for a gesture');
    return;
  }
  await withPage(async ({ browser, url }) => {
    // Everything up to the retry runs without the user's activation (the
    // tools' own calls would grant it): a click from script.
    const page = await browser.open();
    const session = await page.createCDPSession();
    const evaluate = async (expression) =>
      (await session.send('Runtime.evaluate', { expression, userGesture: false, returnByValue: true })).result.value;
    // Polled through that session, which the page's waits do not use.
    const until = async (expression, timeout, what) => {
      for (const end = Date.now() + timeout; !(await evaluate(expression)); await sleep(100)) {
        assert.ok(Date.now() < end, what);
      }
    };
    await page.goto(url);
    await until("!document.getElementById('start').hidden", TIMEOUTS.load_ms, 'the page did not load');
    await evaluate("document.getElementById('start').click()");
    await until("!document.getElementById('retry').hidden", TIMEOUTS.start_ms, 'no retry offered');
    assert.match(await evaluate("document.getElementById('status-text').textContent"), /did not start the sound/);
    await page.click('#retry');
    await waitRunning(page, { frames: 5 });
  }, { launchOptions: { extraArgs: ['--autoplay-policy=document-user-activation-required'] } });
});

// Makes document.hidden answer `hidden` and tells the page, as a tab
// switch does.
function setHidden(page, states) {
  return page.evaluate((list) => {
    // As in a hidden tab, no animation frame comes while hidden: those asked
    // for wait until the tab shows again.
    if (!window.heldFrames) {
      const request = window.requestAnimationFrame.bind(window);
      window.heldFrames = [];
      window.requestAnimationFrame = (callback) => {
        if (!document.hidden) return request(callback);
        window.heldFrames.push(callback);
        return 0;
      };
    }
    for (const hidden of list) {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
      document.dispatchEvent(new Event('visibilitychange'));
      if (!hidden) for (const callback of window.heldFrames.splice(0)) window.requestAnimationFrame(callback);
    }
  }, states);
}

test('hidden is paused whatever the timing: a quick hide-show-hide, a hide right after the click', async () => {
  await withPage(async ({ browser, url }) => {
    const page = await startPage(browser, url);
    const status = () => page.evaluate(() => window.mirax.status());
    for (const [what, states] of [['hide, show, hide', [true, false, true]], ['show, hide', [false, true]]]) {
      await setHidden(page, states);
      // Polled by a timer: no animation frame comes while hidden.
      await page.waitForFunction(() => window.mirax.status().state === 'paused', { polling: 100 }).catch(() => {});
      const paused = await status();
      assert.equal(paused.state, 'paused', what);
      await sleep(800);
      assert.deepEqual(await status(), paused, `${what}: nothing runs while hidden`);
    }
    await setHidden(page, [false]);
    await page.waitForFunction(() => window.mirax.status().state === 'running', { timeout: TIMEOUTS.start_ms });
    assert.equal((await page.evaluate(() => window.mirax.workletStats())).late, 0, 'register writes late');

    await page.reload();
    await page.waitForSelector('#start:not([hidden])', { timeout: TIMEOUTS.load_ms });
    await page.click('#start');
    await setHidden(page, [true]);
    // Firefox takes up to about 2 s to open its sound stream (through the
    // sound server) before the start settles. Polled by a timer: no
    // animation frame comes while hidden.
    await page.waitForFunction(() => window.mirax.status().state !== 'starting', { timeout: TIMEOUTS.start_ms, polling: 100 });
    await sleep(1500);
    const hidden = await status();
    assert.equal(hidden.state, 'paused');
    assert.ok(hidden.shown < 5, `frame ${hidden.shown} shown while hidden`);
  }, OWN_BROWSER);
});

test('a flood of keys is dropped beyond a few pending, so Esc still ends the intro at once', async () => {
  await withPage(async ({ browser, url }) => {
    const page = await startPage(browser, url, { frames: 10 });
    const pending = await page.evaluate(() => {
      for (let i = 0; i < 2150; ++i) {
        for (const type of ['keydown', 'keyup']) document.dispatchEvent(new KeyboardEvent(type, { code: 'KeyA' }));
      }
      return window.mirax.pendingKeys();
    });
    assert.ok(pending <= 16, `${pending} key bytes pending`);
    // What is left goes in a quarter of a second, a byte a frame.
    await page.waitForFunction(() => window.mirax.pendingKeys() === 0, { timeout: TIMEOUTS.react_ms });
    await page.keyboard.press('Escape');
    await page.waitForSelector('#again:not([hidden])', { timeout: TIMEOUTS.react_ms });
  }, OWN_BROWSER);
});

// The canvas box in device pixels: 4:3 within one pixel, centred, inside
// the window, and the canvas no larger than the text screen.
async function checkLayout(page, what) {
  const box = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const r = canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio;
    return { ratio, left: r.left * ratio, top: r.top * ratio, width: r.width * ratio, height: r.height * ratio,
      areaWidth: Math.round(window.innerWidth * ratio), areaHeight: Math.round(window.innerHeight * ratio),
      pixels: canvas.width * canvas.height };
  });
  for (const side of ['left', 'top', 'width', 'height']) {
    // Layout rounds to 1/64 of a CSS pixel.
    assert.ok(Math.abs(box[side] - Math.round(box[side])) <= box.ratio / 64, `${what}: ${side} ${box[side]} not on a device pixel`);
  }
  assert.ok(Math.abs(box.width * 3 - box.height * 4) <= 4, `${what}: ${box.width}x${box.height} is not 4:3`);
  assert.ok(Math.abs(box.width - box.areaWidth) < 1 || Math.abs(box.height - box.areaHeight) < 1, `${what}: does not fill the window`);
  assert.ok(Math.abs(box.left * 2 + box.width - box.areaWidth) <= 1, `${what}: not centred across`);
  assert.ok(Math.abs(box.top * 2 + box.height - box.areaHeight) <= 1, `${what}: not centred down`);
  assert.ok(box.pixels <= 640 * 400, `${what}: a ${box.pixels}-pixel canvas`);
}

// Waits until checkLayout() passes (the page lays out again at its next
// display frame at the latest); fails with its last finding.
async function laidOut(page, what) {
  for (const end = Date.now() + TIMEOUTS.react_ms; ; await sleep(50)) {
    try {
      await checkLayout(page, what);
      return;
    } catch (error) {
      if (Date.now() > end) throw error;
    }
  }
}

test('a new layout when the pixel ratio changes, with the canvas capped on any screen', async () => {
  await withPage(async ({ browser, url }) => {
    const page = await browser.open(url, { width: 1001, height: 751, deviceScaleFactor: 1 });
    await page.waitForSelector('#start:not([hidden])', { timeout: TIMEOUTS.load_ms });
    await page.click('#start');
    await checkLayout(page, 'ratio 1');
    // Only the ratio changes: the window's size in CSS pixels stays.
    await page.setViewport({ width: 1001, height: 751, deviceScaleFactor: 1.5 });
    await laidOut(page, 'ratio 1.5');
    await page.setViewport({ width: 7680, height: 4320, deviceScaleFactor: 3 });
    await laidOut(page, '7680x4320 at ratio 3');
  }, OWN_BROWSER);
});

test('?frame= takes plain decimal digits only, up to the Linux programs\' limit', async () => {
  await withPage(async ({ browser, url }) => {
    const bad = ['', '0x10', '1e3', '0b11', '0o7', '+5', '1.0', '%20', '-3', '4294967295', '99999999999'];
    const page = await browser.open();
    for (const value of [...bad, null]) {
      await page.goto(`${url}index.html?frame${value === null ? '' : `=${value}`}`);
      await page.waitForSelector('#message.failed', { timeout: TIMEOUTS.load_ms });
      const text = await page.$eval('#status-text', (element) => element.textContent);
      assert.match(text, /bad frame '.*' \(a whole number from 0 to 4294967294, decimal digits only\)/, `?frame=${value}`);
      assert.equal(await page.$eval('#screen', (c) => c.hasAttribute('data-frame-sha256')), false, `?frame=${value}`);
    }
  }, OWN_BROWSER);
});

test('?frame=N keeps no register writes past the frames a sound check uses', async () => {
  await withPage(async ({ browser, url }) => {
    const page = await browser.open();
    const memory = [];
    for (const frame of [10000, 60000]) {
      await page.goto(`${url}index.html?frame=${frame}`);
      await page.waitForSelector('#screen[data-frame-sha256]', { timeout: TIMEOUTS.load_ms });
      const kept = await page.evaluate(() => {
        try {
          return window.mirax.writes().length;
        } catch (error) {
          return error.message;
        }
      });
      assert.match(String(kept), /kept only up to frame 8192/);
      assert.equal(await page.evaluate(() => window.mirax.keptWords()), 0, `?frame=${frame} held writes`);
      memory.push(await page.evaluate(() => window.mirax.memoryBytes()));
    }
    assert.equal(memory[1], memory[0], 'the module\'s memory grew with N');
    await page.close();
  });
});

// The page with no sound server at all and with one (a private PulseAudio,
// in Chromium as in Firefox): the notice it shows, if any, and whether the
// worklet plays.
const SOUND_SERVERS = [
  { sound: false, what: 'no sound server at all', notice: 'no sound device: playing without sound', plays: false },
  { sound: 'pulse', what: 'a sound server', notice: null, plays: true },
];

for (const { sound, what, notice, plays } of SOUND_SERVERS) {
  test(`with ${what}, the intro plays at its own rate ${plays ? 'with its sound' : 'without sound and says so'}, and Esc ends it`,
    async (t) => {
      if (skipIf(t, sound === 'pulse' && !soundServerProgram() && 'pulseaudio is not installed')) return;
      await withPage(async ({ browser, url }) => {
        const page = await browser.open(url);
        await page.waitForSelector('#start:not([hidden])', { timeout: TIMEOUTS.load_ms });
        await page.click('#start');
        await waitRunning(page);
        const said = await page.evaluate(() => (document.getElementById('message').hidden ? null
          : document.getElementById('status-text').textContent));
        assert.equal(said, notice);
        assert.equal(await page.evaluate(() => window.mirax.workletStats()) !== null, plays, 'the worklet plays');
        const [fromMs, from] = await page.evaluate(() => [performance.now(), window.mirax.status().shown]);
        await sleep(2000);
        const [toMs, to] = await page.evaluate(() => [performance.now(), window.mirax.status().shown]);
        const rate = ((to - from) * 1000) / (toMs - fromMs);
        assert.ok(Math.abs(rate / FRAME_RATE_HZ - 1) < 0.05, `${rate.toFixed(2)} frames a second`);
        await page.keyboard.press('Escape');
        await page.waitForSelector('#again:not([hidden])');
        assert.equal((await page.evaluate(() => window.mirax.status())).state, 'exited');
      }, { launchOptions: { sound } });
    });
}
