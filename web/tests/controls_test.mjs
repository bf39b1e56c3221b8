// The controls: pause and resume (Space or the button) stop the intro's
// clock and its sound together and go on from where they stopped; mute (M)
// keeps the clock running; mute and volume are kept between visits; the end
// control ends the intro by touch as Esc does; the hint of the keys fades;
// every control has a name.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { ENGINE, TIMEOUTS, capture, skipIf, startPage, waitRunning, withPage } from './browser.mjs';
import { readWav } from './files.mjs';

const status = (page) => page.evaluate(() => window.mirax.status());
const samples = async (page) => (await page.evaluate(() => window.mirax.workletStats())).samples;

// Waits until the page's state and the worklet's sample count stay the
// same over 100 ms; returns them.
async function standingStill(page) {
  for (const end = Date.now() + TIMEOUTS.react_ms; ;) {
    const before = [await status(page), await samples(page)];
    await sleep(100);
    const after = [await status(page), await samples(page)];
    if (JSON.stringify(after) === JSON.stringify(before) || Date.now() > end) return after;
  }
}

// A phone's screen, touch first.
const PHONE = { width: 390, height: 844, hasTouch: true, isMobile: ENGINE === 'chromium' };
const FRAME_RATE_HZ = 25175000 / (800 * 449);
// How far the intro runs ahead of the sound: a quarter of a second.
const LOOKAHEAD_FRAMES = 0.25 * FRAME_RATE_HZ;
// Pause toggles in a row.
const TOGGLES = 301;
// Samples of the live stream recorded right after a resume.
const RECORDED_SAMPLES = 4800;

// Opens the page and starts it (see startPage()); the tab of the test
// before is closed, so that only one page plays at a time.
let current = null;
async function started(browser, url, options) {
  if (current) await current.close();
  current = null;
  current = await startPage(browser, url, options);
  return current;
}

test('pause and resume: picture and sound stop together and go on from where they stopped', async (t) => {
  await withPage(async ({ url, browser, folder }) => {
    const page = await started(browser, url);
    const records = [];
    for (const [how, toggle] of [['Space', () => page.keyboard.press(' ')], ['the button', () => page.click('#pause')]]) {
      await toggle();
      await page.waitForFunction(() => window.mirax.status().state === 'paused');
      assert.match(await page.$eval('#pause', (b) => b.getAttribute('aria-label')), /resume/);
      const [paused, pausedSamples] = await standingStill(page);
      await sleep(2000);
      assert.deepEqual(await status(page), paused, `${how}: the intro ran while paused`);
      assert.equal(await samples(page), pausedSamples, `${how}: the sound ran while paused`);
      // The samples handed out first after the resume, asked for while paused.
      const record = page.evaluate((count) => window.mirax.workletRecord(count), RECORDED_SAMPLES);
      await toggle();
      await page.waitForFunction(() => window.mirax.status().state === 'running', { timeout: TIMEOUTS.start_ms });
      const resumedAt = Date.now();
      await sleep(1000);
      const resumed = await status(page);
      const seconds = (Date.now() - resumedAt) / 1000;
      // Going on, not catching up the two seconds paused (140 frames).
      const frames = resumed.shown - paused.shown;
      assert.ok(frames > 0.5 * 70 * seconds && frames < 70 * seconds + 40, `${how}: ${frames} frames in ${seconds} s`);
      const played = (await samples(page)) - pausedSamples;
      assert.ok(played > 0 && played < 48000 * (seconds + 0.5), `${how}: ${played} samples in ${seconds} s`);
      records.push({ how, pausedSamples, ...(await record) });
    }
    assert.equal((await page.evaluate(() => window.mirax.workletStats())).late, 0, 'register writes late');
    // The stream after each resume is the stream that was never paused:
    // mirax-capture's WAV at the context's rate, from the same sample.
    const rate = records[0].rate;
    const last = Math.max(...records.map((r) => r.from)) + RECORDED_SAMPLES;
    const wavPath = join(folder, 'stream.wav');
    capture(['--frames', String(Math.ceil((last / rate) * 70.0863) + 2), '--wav', wavPath, '--rate', String(rate)]);
    const wav = readWav(wavPath);
    for (const { how, pausedSamples, from, samples: heard } of records) {
      assert.ok(from >= pausedSamples && from < pausedSamples + rate / 2, `${how}: recorded from ${from}, paused at ${pausedSamples}`);
      const expected = Array.from(wav.samples.subarray(from, from + RECORDED_SAMPLES));
      const first = heard.findIndex((sample, i) => sample !== expected[i]);
      assert.equal(first, -1, `${how}: sample ${from + first} after the resume is ${heard[first]}, not ${expected[first]}`);
      assert.ok(heard.some((sample) => sample !== 0), `${how}: silence after the resume`);
    }
  });
});

test('after 301 quick pause toggles and a resume, the picture goes on from where it stopped, never ahead', async () => {
  await withPage(async ({ url, browser }) => {
    const page = await started(browser, url);
    // Toggles by the pause button in every rhythm: in the same task, a task
    // apart and a display frame apart; the last of them pauses.
    await page.evaluate(async (count) => {
      const button = document.getElementById('pause');
      for (let i = 0; i < count; ++i) {
        button.click();
        if (i % 3 === 1) await new Promise((resolve) => setTimeout(resolve));
        if (i % 3 === 2) await new Promise((resolve) => requestAnimationFrame(resolve));
      }
    }, TOGGLES);
    await page.waitForFunction(() => window.mirax.status().state === 'paused');
    // The worklet holds its stream at its next render quantum, and the
    // picture then shows the frame heard as it held; from then on nothing
    // moves.
    const [paused, pausedSamples] = await standingStill(page);
    await sleep(500);
    assert.deepEqual(await status(page), paused, 'the intro ran while paused');
    assert.equal(await samples(page), pausedSamples, 'the sound ran while paused');
    // The time played counts from before the click: the resume cannot
    // begin earlier, and a busy machine may take a while over the click.
    const resumedAt = await page.evaluate(() => {
      const clickedAt = performance.now();
      document.getElementById('pause').click();
      return clickedAt;
    });
    await sleep(1500);
    // No picture since is ahead of the frame expected from the time played
    // since the resume by more than 2 frames, and none goes back before the
    // paused one. (The frames follow the audio clock, which a busy machine
    // may stall for a moment, and which Firefox reads in steps of its audio
    // callback: the pictures may then fall behind the real clock, never
    // ahead of it.)
    const shown = (await page.evaluate(() => window.mirax.timing())).filter(([time]) => time >= resumedAt);
    assert.ok(shown.length > 30, `${shown.length} pictures in 1.5 s`);
    const expected = (time) => paused.shown + ((time - resumedAt) / 1000) * FRAME_RATE_HZ;
    for (const [time, frame] of shown) {
      assert.ok(frame <= expected(time) + 2,
        `frame ${frame} at ${(time - resumedAt).toFixed(0)} ms after the resume, not ${expected(time).toFixed(1)}`);
    }
    assert.ok(shown[0][1] >= paused.shown, `the first picture after the resume is frame ${shown[0][1]}, before the paused one`);
    const [lastTime, last] = shown[shown.length - 1];
    assert.ok(last - paused.shown > 0.5 * (expected(lastTime) - paused.shown), `frame ${last} at the end`);
    // After a pause of a while, resume, pause and resume in one go: the
    // intro still runs only its quarter of a second ahead of the sound.
    await page.evaluate(() => document.getElementById('pause').click());
    await standingStill(page);
    await sleep(1500);
    await page.evaluate(() => {
      for (let i = 0; i < 3; ++i) document.getElementById('pause').click();
    });
    await page.waitForFunction(() => window.mirax.status().state === 'running');
    await sleep(300);
    const { frame, shown: now } = await status(page);
    assert.ok(frame - now < LOOKAHEAD_FRAMES + 10, `the intro ran to frame ${frame}, frame ${now} shown`);
  });
});

test('mute keeps the clock running; mute and volume are kept for the next visit', async (t) => {
  await withPage(async ({ url, browser }) => {
    const page = await started(browser, url);
    await page.$eval('#volume', (input) => {
      input.value = '40';
      input.dispatchEvent(new Event('input'));
    });
    assert.equal(await page.evaluate(() => window.mirax.level()), 0.4);
    await page.keyboard.press('KeyM');
    assert.equal(await page.evaluate(() => window.mirax.level()), 0);
    assert.equal(await page.$eval('#mute', (b) => b.getAttribute('aria-pressed')), 'true');
    const muted = await status(page);
    await sleep(500);
    const later = await status(page);
    assert.equal(later.state, 'running');
    assert.ok(later.shown > muted.shown + 15, 'the clock stopped with the sound');
    await page.reload();
    await page.waitForSelector('#start:not([hidden])', { timeout: TIMEOUTS.load_ms });
    assert.equal(await page.$eval('#mute', (b) => b.getAttribute('aria-pressed')), 'true');
    assert.equal(await page.$eval('#volume', (input) => input.value), '40');
    await page.click('#start');
    await page.waitForFunction(() => window.mirax.status().state === 'running', { timeout: TIMEOUTS.start_ms });
    await page.click('#mute');
    assert.equal(await page.evaluate(() => window.mirax.level()), 0.4);
  });
});

test('on a touch screen: targets of 44 px, a hint of buttons, not keys, on the screen; end ends, as Esc does', async (t) => {
  await withPage(async ({ url, browser }) => {
    const page = await started(browser, url, { viewport: PHONE, tap: true });
    // Firefox's emulated touch screen keeps a fine pointer, so the page
    // there still says click and names the keys.
    if (ENGINE === 'chromium') {
      assert.equal(await page.$eval('#start', (b) => b.textContent), 'tap to start');
      const seen = await page.evaluate(() => ({
        hint: document.getElementById('hint').textContent,
        small: [...document.querySelectorAll('#controls > *')].map((e) => [e.id, e.getBoundingClientRect()])
          .filter(([, r]) => r.width < 44 || r.height < 44).map(([id, r]) => `${id} ${r.width}x${r.height}`),
        heights: [...new Set([...document.querySelectorAll('#controls > button')].map((e) => e.getBoundingClientRect().height))],
        widest: document.documentElement.scrollWidth,
      }));
      assert.deepEqual(seen.small, [], 'targets under 44 px');
      assert.equal(seen.heights.length, 1, `buttons of heights ${seen.heights.join(', ')} px`);
      assert.doesNotMatch(seen.hint, /Esc|Space|\b[FM]\b/, 'key names in the hint');
      assert.ok(seen.widest <= PHONE.width, `the page ${seen.widest} px wide`);
    }
    // A tap on the picture brings the faded controls back; one while they
    // show pauses, with a sign on the picture.
    await page.waitForSelector('#controls.faded', { timeout: TIMEOUTS.react_ms });
    await page.tap('#screen');
    assert.equal(await page.$eval('#controls', (bar) => bar.classList.contains('faded')), false, 'a tap did not bring them back');
    assert.equal((await status(page)).state, 'running', 'the tap that brought the controls back paused');
    await page.tap('#screen');
    await page.waitForFunction(() => window.mirax.status().state === 'paused');
    assert.equal(await page.$eval('#paused-sign', (sign) => sign.hidden), false, 'no paused sign');
    await page.tap('#end');
    await page.waitForSelector('#again:not([hidden])');
    assert.equal((await status(page)).state, 'exited');
    // The credits' words are text, the phone number among them: read on a
    // phone in lines of its width, and by screen readers everywhere.
    const credits = await page.$eval('#credits', (element) => ({ text: element.textContent, hidden: element.hidden,
      box: element.getBoundingClientRect().toJSON(), font: parseFloat(getComputedStyle(element).fontSize) }));
    assert.match(credits.text, /\(\d{3}\) \d{3}-\d{4}/, 'no phone number in the credits');
    const joined = credits.text.split('\n').flatMap((row) => row.split(' · ')).filter((part) => part.split('-=').length > 2);
    assert.deepEqual(joined, [], 'headings of two columns read as one');
    assert.equal(credits.hidden, false);
    if (ENGINE === 'chromium') {
      assert.ok(credits.font >= 12 && credits.box.left >= 0 && credits.box.right <= PHONE.width &&
        credits.box.bottom <= PHONE.height, `credits ${JSON.stringify(credits.box)} at ${credits.font} px`);
    }
  });
});

test('the hint of the keys shows at the start and fades; every control has a name', async (t) => {
  await withPage(async ({ url, browser }) => {
    const page = await started(browser, url);
    const hint = await page.$eval('#hint', (element) => ({ text: element.textContent, hidden: element.hidden }));
    assert.equal(hint.hidden, false);
    for (const key of ['Esc ends', 'F fullscreen', 'Space pause', 'M mute']) assert.ok(hint.text.includes(key), key);
    await page.waitForSelector('#hint.faded[hidden]', { timeout: TIMEOUTS.hint_fade_ms });
    const unnamed = await page.evaluate(() => [...document.querySelectorAll('button, input, canvas')]
      .filter((element) => !(element.getAttribute('aria-label') || element.textContent.trim()))
      .map((element) => element.id));
    assert.deepEqual(unnamed, []);
  });
});

test('in fullscreen Esc reaches the intro where Keyboard Lock is offered, and the page says how to leave', async (t) => {
  await withPage(async ({ url, browser }) => {
    const page = await started(browser, url);
    await page.keyboard.press('f');
    const full = await page.waitForFunction(() => document.fullscreenElement !== null)
      .then(() => true, () => false);
    if (skipIf(t, !full && 'headless fullscreen is not granted')) return;
    // The hint of the start names fullscreen too: this waits for the one
    // that the page shows once fullscreen, which says how to leave it.
    await page.waitForFunction(() => /leaves? fullscreen/.test(document.getElementById('hint').textContent));
    const hint = await page.$eval('#hint', (element) => element.textContent);
    // Clear of the browser's own banner at the top of the screen.
    const [top, height] = await page.$eval('#hint', (element) => [element.getBoundingClientRect().top, innerHeight]);
    assert.ok(top > height / 2, `the hint at ${top} of ${height} px, under the browser's banner`);
    const locking = await page.evaluate(() => Boolean(navigator.keyboard && navigator.keyboard.lock));
    if (!locking) {
      assert.match(hint, /Esc leaves fullscreen/);
      return;
    }
    assert.match(hint, /hold Esc or press F to leave fullscreen/);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#again:not([hidden])');
    assert.equal(await page.evaluate(() => document.fullscreenElement !== null), true, 'Esc left fullscreen');
  });
});

test('keys as on any page: Space and Enter start and press the focused control; Esc while paused ends at once', async () => {
  await withPage(async ({ url, browser }) => {
    if (current) await current.close();
    const page = await browser.open();
    current = page;
    // On the start screen: Space or Enter with nothing focused, or Space on
    // the start button reached by Tab.
    for (const focused of [null, 'start']) {
      // ' ' is Space in both engines' key tables.
      for (const key of focused ? [' '] : [' ', 'Enter']) {
        await page.goto(url);
        await page.waitForSelector('#start:not([hidden])', { timeout: TIMEOUTS.load_ms });
        if (focused) {
          await page.keyboard.press('Tab');
          assert.equal(await page.evaluate(() => document.activeElement.id), focused, 'Tab');
        }
        await page.keyboard.press(key);
        await waitRunning(page, { frames: 5 });
      }
    }
    // Space on a focused control presses it and does not pause.
    await page.focus('#mute');
    await page.keyboard.press(' ');
    assert.equal(await page.evaluate(() => window.mirax.level()), 0, 'Space on mute did not mute');
    assert.equal((await status(page)).state, 'running', 'Space on mute paused');
    await page.keyboard.press('Enter');
    assert.notEqual(await page.evaluate(() => window.mirax.level()), 0, 'Enter on unmute did not unmute');
    // With nothing focused, Space pauses; Esc then ends without a resume.
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press(' ');
    await page.waitForFunction(() => window.mirax.status().state === 'paused');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#again:not([hidden])');
    assert.equal((await status(page)).state, 'exited');
    // The end screen's run again, focused, by Space.
    assert.equal(await page.evaluate(() => document.activeElement.id), 'again');
    await page.keyboard.press(' ');
    await waitRunning(page, { frames: 5 });
  });
});

// The boxes of the canvas and of each control of the bar, in CSS pixels.
const boxes = (page) => page.evaluate(() => {
  const box = (element) => {
    const r = element.getBoundingClientRect();
    return { id: element.id, left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  };
  return { picture: box(document.getElementById('screen')), controls: [...document.querySelectorAll('#controls > *')].map(box),
    width: innerWidth, height: innerHeight };
});
const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

test('the controls lie beside the picture where the screen has room, and on the screen everywhere', async () => {
  await withPage(async ({ url, browser }) => {
    const page = await started(browser, url);
    for (const [width, height, beside] of [[1280, 800, true], [1920, 1080, true], [280, 653, false], [844, 390, true]]) {
      await page.setViewport({ width, height });
      // Laid out again at the resize.
      await page.waitForFunction((w) => innerWidth === w && Math.abs(document.getElementById('screen')
        .getBoundingClientRect().width - Math.min(w, (innerHeight * 4) / 3)) < 1, {}, width);
      const seen = await boxes(page);
      for (const control of seen.controls) {
        const where = `${width}x${height}: ${control.id} at ${JSON.stringify(control)}`;
        assert.ok(control.left >= 0 && control.top >= 0 && control.right <= seen.width && control.bottom <= seen.height, `${where}: off the screen`);
        if (beside) assert.ok(!overlaps(control, seen.picture), `${where}: over the picture`);
      }
    }
  });
});

test('while running the controls and the pointer fade, and come back on movement and keys; a click on the picture pauses', async () => {
  await withPage(async ({ url, browser }) => {
    const page = await started(browser, url);
    const faded = () => page.waitForSelector('#controls.faded', { timeout: TIMEOUTS.react_ms });
    const shown = async (how) => assert.equal(await page.$eval('#controls', (bar) => bar.classList.contains('faded')), false, how);
    await faded();
    assert.equal(await page.$eval('#screen', (canvas) => getComputedStyle(canvas).cursor), 'none', 'the pointer shows');
    await page.mouse.move(300, 300);
    await shown('a pointer movement');
    await faded();
    await page.keyboard.press('Shift');
    await shown('a key');
    await faded();
    // A mouse moves before it clicks, so the controls show by then, and
    // the click pauses (a tap that only brings them back is the touch
    // check's).
    await page.click('#screen');
    await page.waitForFunction(() => window.mirax.status().state === 'paused');
    await shown('a click');
    assert.equal(await page.$eval('#paused-sign', (sign) => sign.hidden), false, 'no paused sign');
    // Paused, they stay.
    await sleep(4000);
    await shown('paused');
    // A pause of more than 5 s stops the sound device too; a click goes on.
    await sleep(2000);
    const paused = await status(page);
    await page.click('#screen');
    await page.waitForFunction((from) => window.mirax.status().state === 'running' &&
      window.mirax.status().shown > from + 10, { timeout: TIMEOUTS.start_ms }, paused.shown);
  });
});
