// The page around the intro: loads intro.wasm and sound.wasm, runs the
// intro on its own clock, tied to the audio clock, feeds the register
// writes to the sound worklet, and shows the frames and, at the end, the
// text screen the intro leaves. See check.js for index.html?frame=N.
import { createCheck, parseFrame } from './check.js';
import { createControls } from './controls.js';
import { screenText, showExitScreen } from './exit-screen.js';
import { createKeys } from './keys.js';
import { AUDIO_START_TIMEOUT_MS, createLive } from './live.js';
import { fetchAll, runScript } from './loader.js';
import { registerOffline } from './offline.js';
import { createPicture } from './picture.js';
import { createSilent } from './silent.js';

window.miraxPageRuns = true;

// How far the intro runs ahead of the sound being rendered, so that each
// frame's register writes reach the worklet before their samples.
const LOOKAHEAD_S = 0.25;
const TIMING_ENTRIES = 4096;
const RESUME_LOOK_MS = 100;
const NOTICE_SHOWN_MS = 6000;
const SLOW_RESUME_MS = 300;
// Keys the page keeps for itself; every other key goes to the intro.
const PAGE_KEYS = new Set(['KeyF', 'Space', 'KeyM']);

const element = (id) => document.getElementById(id);
const canvas = element('screen');
const startButton = element('start');
const againButton = element('again');
const credits = element('credits');
const statusBox = element('message');
const statusText = element('status-text');
const progress = element('progress');
const retryButton = element('retry');
// The picture's last layout, for the controls' bar.
let pictureBox = null;
const picture = createPicture(canvas, (box) => {
  pictureBox = box;
  if (controls) controls.place(box);
});
// Where the main pointer is a finger, the start button says so.
if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) startButton.textContent = 'tap to start';

// The emscripten module.
let intro = null;
let controls = null;
let frameRateHz = 0;
let keys = null;
let live = null;
let check = null;
// loading, ready, starting, running, paused, exited, checking, failed
let state = 'loading';
let userPaused = false;
// Paused, but the worklet has not yet answered the hold, whose answer may
// still move the picture on to the frame heard as the stream held.
let pauseSettling = false;
// The intro may run frames up to this one.
let allowedFrame = 0;
// Resumes the suspended intro.
let wake = null;
let shownFrame = -1;
let stopCursor = () => {};
// The writes of the first stretch, until a stream plays them.
let firstWrites = null;
// Times a settled resume found the context not yet running.
let resumeLooks = 0;
// An animation frame is asked for tick().
let tickAsked = false;
// When the shown frame changed (performance.now() ms) and to which frame,
// the last TIMING_ENTRIES of them, in a ring that allocates nothing as the
// intro plays: an array a frame, kept this long, would outlive the
// engine's young generation and pile up as old garbage for hours.
const timingTimes = new Float64Array(TIMING_ENTRIES);
const timingFrames = new Int32Array(TIMING_ENTRIES);
let timingCount = 0;

// The ring's entries, oldest first, as [ms, frame] pairs.
function timingEntries() {
  const n = Math.min(timingCount, TIMING_ENTRIES);
  return Array.from({ length: n }, (_, i) => {
    const at = (timingCount - n + i) % TIMING_ENTRIES;
    return [timingTimes[at], timingFrames[at]];
  });
}

// Whether an intro plays, paused or not (what the controls and keys act on).
const playing = () => state === 'running' || state === 'paused';

// --- Messages ------------------------------------------------------------

function say(text) {
  statusBox.className = '';
  statusText.textContent = text;
  statusBox.hidden = false;
}

// Shows what failed and a way to try again.
function fail(error, retry = () => window.location.reload()) {
  state = 'failed';
  if (live) live.stop();
  if (controls) controls.show(false);
  startButton.hidden = true;
  say(`mirax: ${error.message || error}`);
  statusBox.className = 'failed';
  progress.hidden = true;
  retryButton.hidden = false;
  retryButton.onclick = () => {
    retryButton.hidden = true;
    statusBox.hidden = true;
    retry();
  };
  retryButton.focus();
  console.warn('mirax:', error);
}

// --- The intro -------------------------------------------------------------

function showFrame(frame, now = performance.now()) {
  const latest = intro._web_latest_frame();
  frame = Math.min(frame, latest);
  if (frame === shownFrame) return;
  const pointer = intro._web_frame_rgba(frame) || intro._web_frame_rgba(latest);
  if (!pointer) return;
  picture.show(intro.HEAPU8, pointer, intro._web_frame_width(), intro._web_frame_height());
  shownFrame = frame;
  timingTimes[timingCount % TIMING_ENTRIES] = now;
  timingFrames[timingCount % TIMING_ENTRIES] = frame;
  ++timingCount;
}

// At every retrace: may the next frame start now?
function onRetrace(frame) {
  keys.deliver(frame);
  return frame < allowedFrame;
}

function onSuspend(resume) {
  wake = resume;
  if (state === 'checking') check.onSuspend();
}

// Lets the intro run until its retrace `frame`.
function runTo(frame) {
  allowedFrame = Math.max(allowedFrame, frame);
  if (wake && intro._web_latest_frame() < allowedFrame) {
    // The intro waits at this retrace: a key pressed meanwhile is there
    // when it goes on.
    keys.deliver(intro._web_latest_frame());
    const resume = wake;
    wake = null;
    resume();
  }
}

function startIntro() {
  keys.clear();
  allowedFrame = 0;
  shownFrame = -1;
  wake = null;
  intro.ccall('web_run', 'number', [], [], { async: true }).then(onExit, (error) => fail(error));
}

// The register writes made since the last call, as a Uint32Array of pairs
// (frame, reg << 8 | value).
function takeWrites() {
  const count = intro._web_write_words();
  const first = intro._web_writes() >> 2;
  const words = intro.HEAPU32.slice(first, first + count);
  intro._web_take_writes();
  return words;
}

// --- Live ------------------------------------------------------------------

// The frame whose sound is heard at `now`.
const heardFrame = (now) => Math.max(0, Math.floor(live.heard(now) * frameRateHz));

// Once a display frame: the intro runs ahead of the sound, its writes go to
// the worklet, and the frame shown is the one whose sound is being heard.
function tick() {
  tickAsked = false;
  if (state !== 'running') return;
  if (document.hidden) {
    syncPause();
    return;
  }
  picture.follow();
  const now = performance.now();
  feed();
  // Never back: the heard time's estimate may waver by a quantum.
  showFrame(Math.max(shownFrame, heardFrame(now)), now);
  askTick();
}

// The intro runs ahead of the sound rendered, and its writes go to the
// worklet.
function feed() {
  runTo(Math.floor((live.rendered() + LOOKAHEAD_S) * frameRateHz) + 1);
  const words = takeWrites();
  if (words.length > 0) live.send(words);
}

// One display-frame loop, however often the intro resumes.
function askTick() {
  if (tickAsked) return;
  tickAsked = true;
  requestAnimationFrame(tick);
}

// Paused whenever the visitor asked for it or the tab is hidden: the sound
// stream holds, and with it the intro's clock and the picture; both go on
// from the same moment. Called on every change, and again once a resume
// settles, so that the state follows whatever happened meanwhile.
function syncPause() {
  if (!playing()) return;
  const wanted = userPaused || document.hidden;
  controls.showPaused(userPaused);
  if (wanted) {
    // The picture stops on the frame heard as the stream holds, which
    // may have gone on a little after a resume that was still settling.
    if (state === 'running') showFrame(heardFrame(performance.now()));
    state = 'paused';
    pauseSettling = true;
    controls.setRunning(false);
    live.pause(document.hidden).then((heldAt) => {
      // A later pause or resume has taken over.
      if (heldAt === null) return;
      if (state === 'paused') showFrame(Math.max(shownFrame, Math.floor(heldAt * frameRateHz)));
      pauseSettling = false;
    });
    return;
  }
  if (state === 'running') return;
  // A resume that has to start the sound device again (after a hidden tab)
  // may take a second: it says so meanwhile.
  const slow = setTimeout(() => say('starting sound'), SLOW_RESUME_MS);
  live.resume(feed).then((resumed) => {
    clearTimeout(slow);
    const saying = statusText.textContent === 'starting sound' && state !== 'failed';
    if (saying && resumed !== false) statusBox.hidden = true;
    // A later pause or resume has taken over.
    if (state !== 'paused' || resumed === null) return;
    if (userPaused || document.hidden) {
      syncPause();
    } else if (resumed) {
      resumeLooks = 0;
      state = 'running';
      pauseSettling = false;
      controls.setRunning(true);
      askTick();
    } else if (++resumeLooks * RESUME_LOOK_MS < AUDIO_START_TIMEOUT_MS) {
      // Settled, but the context does not run yet (a browser whose sound
      // server is slow to answer): look again shortly.
      setTimeout(syncPause, RESUME_LOOK_MS);
    } else {
      resumeLooks = 0;
      fail(new Error('the browser did not start the sound again'), restart);
    }
  }, (error) => {
    clearTimeout(slow);
    fail(error, restart);
  });
}

function togglePause() {
  if (!playing()) return;
  userPaused = !userPaused;
  syncPause();
}

// Runs from a click: starts the sound with the intro's first stretch of
// frames, whose writes are in the worklet before their samples are due.
async function start() {
  startButton.hidden = true;
  state = 'starting';
  userPaused = false;
  pauseSettling = false;
  say('starting sound');
  progress.hidden = true;
  if (firstWrites === null) {
    runTo(Math.ceil(LOOKAHEAD_S * frameRateHz) + 1);
    firstWrites = takeWrites();
  }
  let silent = false;
  try {
    await live.start(firstWrites);
    firstWrites = null;
  } catch (error) {
    if (state !== 'starting') return;
    if (!error.noSoundDevice) {
      fail(error, start);
      return;
    }
    // Played on the page's own clock, without sound, for this visit.
    live = createSilent();
    await live.start();
    firstWrites = null;
    silent = true;
  }
  if (state !== 'starting') return;
  statusBox.hidden = true;
  if (silent) {
    say('no sound device: playing without sound');
    setTimeout(() => {
      if (statusText.textContent.startsWith('no sound device')) statusBox.hidden = true;
    }, NOTICE_SHOWN_MS);
  }
  controls.show(true);
  controls.showKeys();
  state = 'paused';
  syncPause();
}

// A new run from the start, under a new click.
function restart() {
  stopCursor();
  credits.hidden = true;
  firstWrites = null;
  startIntro();
  showFrame(0);
  start();
}

// The end control presses Esc, ahead of any keys still waiting.
function end() {
  if (!playing()) return;
  keys.clear();
  keys.press('Escape', false);
  keys.press('Escape', true);
  if (state === 'paused') {
    userPaused = false;
    syncPause();
  }
}

function onExit() {
  if (state === 'checking' || state === 'failed') return;
  state = 'exited';
  live.stop();
  controls.show(false);
  try {
    stopCursor = showExitScreen(intro, picture, frameRateHz);
  } catch (error) {
    fail(error);
    return;
  }
  credits.textContent = screenText(intro);
  credits.hidden = false;
  againButton.hidden = false;
  againButton.focus();
}

// Space and Enter (either Enter) on a focused control press it, as
// everywhere on the web.
const focusedControl = () => document.activeElement instanceof HTMLButtonElement ||
  document.activeElement instanceof HTMLInputElement;

const PRESS_KEYS = new Set(['Space', 'Enter', 'NumpadEnter']);

function onKey(event) {
  const down = event.type === 'keydown';
  const plain = !event.repeat && !event.ctrlKey && !event.altKey && !event.metaKey;
  if (PRESS_KEYS.has(event.code) && focusedControl()) return;
  // With no control focused, Space and Enter start from the start screen
  // and run again from the end.
  if (PRESS_KEYS.has(event.code) && !playing()) {
    if (down && plain && state === 'ready') startButton.click();
    if (down && plain && state === 'exited' && !againButton.hidden) againButton.click();
    event.preventDefault();
    return;
  }
  if (PAGE_KEYS.has(event.code)) {
    if (down && plain) {
      if (event.code === 'KeyF') controls.toggleFullscreen();
      if (event.code === 'KeyM') controls.toggleMute();
      if (event.code === 'Space' && playing()) togglePause();
    }
    if (event.code === 'Space') event.preventDefault();
    return;
  }
  if (!playing() || event.repeat) return;
  // Esc while paused ends at once, as the end control does, rather than
  // waiting in the queue for a resume.
  if (event.code === 'Escape' && state === 'paused') {
    event.preventDefault();
    if (down) end();
    return;
  }
  if (keys.press(event.code, !down) && event.code === 'Escape') event.preventDefault();
}

// --- Start-up ----------------------------------------------------------------

async function loadIntro(files) {
  await runScript('intro.js', files['intro.js']);
  if (typeof window.createIntro !== 'function') throw new Error('intro.js is broken');
  try {
    intro = await window.createIntro({ wasmBinary: files['intro.wasm'] });
  } catch (error) {
    throw new Error(`intro.wasm could not be started (${error.message || error})`);
  }
  intro.onRetrace = onRetrace;
  intro.onSuspend = onSuspend;
  frameRateHz = intro._web_frame_rate_numerator() / intro._web_frame_rate_denominator();
  keys = createKeys(intro);
}

function showProgress(received, total) {
  if (state !== 'loading') return;
  if (total > 0) {
    progress.max = total;
    progress.value = received;
    statusText.textContent = `loading ${Math.floor((received * 100) / total)}%`;
  } else {
    progress.removeAttribute('value');
    statusText.textContent = `loading ${Math.round(received / 1024)} KB`;
  }
}

async function main() {
  picture.start();
  const frameParameter = new URLSearchParams(window.location.search).get('frame');
  if (frameParameter !== null) {
    const frame = parseFrame(frameParameter);
    if (frame instanceof Error) {
      fail(frame);
      return;
    }
    await loadIntro(await fetchAll(['intro.js', 'intro.wasm'], showProgress));
    statusBox.hidden = true;
    check = createCheck({
      intro, runTo, takeWrites, showFrame, pixels: picture.pixels, canvas, onError: (error) => fail(error),
    });
    state = 'checking';
    check.start(frame);
    startIntro();
    return;
  }
  const names = ['intro.js', 'intro.wasm', 'sound.wasm', 'sound-worklet.js'];
  const files = await fetchAll(names, showProgress);
  await loadIntro(files);
  let soundModule;
  try {
    soundModule = await WebAssembly.compile(files['sound.wasm']);
  } catch (error) {
    throw new Error(`sound.wasm is broken (${error.message})`);
  }
  const workletUrl = URL.createObjectURL(new Blob([files['sound-worklet.js']], { type: 'text/javascript' }));
  live = createLive({ soundModule, workletUrl, onFailure: (error) => fail(error, restart) });
  controls = createControls({ end, togglePause, levelChanged: (level) => live.setLevel(level) });
  controls.place(pictureBox);
  // A tap or click on the picture pauses or resumes, unless it only
  // brought the controls back.
  canvas.addEventListener('click', () => {
    if (!controls.tapOnlyWoke()) togglePause();
  });
  window.mirax.soundModule = () => soundModule;
  // The scene before the first frame, still, until a click starts it all.
  startIntro();
  showFrame(0);
  state = 'ready';
  statusBox.hidden = true;
  startButton.hidden = false;
  startButton.addEventListener('click', start);
  againButton.addEventListener('click', () => {
    againButton.hidden = true;
    restart();
  });
  document.addEventListener('keydown', onKey);
  document.addEventListener('keyup', onKey);
  document.addEventListener('visibilitychange', syncPause);
  registerOffline();
}

// For the browser checks (web/tests), which drive the built site: so it
// ships to every visitor. It only reads the page's state, apart from
// workletRecord(), which asks the worklet for a copy of samples it plays.
window.mirax = {
  // Paused only once the picture stands still: 'pausing' until then.
  status: () => ({
    state: state === 'paused' && pauseSettling ? 'pausing' : state,
    frame: intro ? intro._web_latest_frame() : 0,
    shown: shownFrame,
  }),
  // The audio clock against the page's clock: [performance.now() ms,
  // AudioContext.currentTime s].
  clock: () => (live ? live.clock() : null),
  timing: timingEntries,
  writes: () => check.writes(),
  soundModule: () => WebAssembly.compileStreaming(fetch('sound.wasm')),
  workletStats: () => (live ? live.stats() : Promise.resolve(null)),
  // The next `count` samples of the live stream as 16-bit values, and where
  // in the stream they start: {from, rate, samples}.
  workletRecord: async (count) => {
    const answer = live ? await live.record(count) : null;
    if (!answer) return null;
    const samples = Array.from(answer.recorded, (sample) => Math.round(sample * 32768));
    return { from: answer.from, rate: answer.rate, samples };
  },
  pendingKeys: () => (keys ? keys.pending() : 0),
  level: () => (controls ? controls.level() : null),
  memoryBytes: () => (intro ? intro.HEAPU8.length : 0),
  // Words of register writes the page holds for a ?frame= check.
  keptWords: () => (check ? check.keptWords() : 0),
};

main().catch((error) => fail(error));
