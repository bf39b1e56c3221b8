// The page around the intro: runs intro.wasm on the intro's own clock, tied
// to the audio clock; draws its frames with sharp pixels at 4:3; feeds the
// register writes to the sound worklet; shows the text screen the intro
// leaves behind.
//
// index.html?frame=N runs the intro to frame N without sound, draws it and
// sets the canvas's data-frame-sha256 to the SHA-256 of that frame's
// 320x200 RGBA bytes (row by row, alpha 255).
'use strict';

(() => {
  // Mode 13h: one frame every 800 x 449 dots of the 25.175 MHz dot clock.
  const DOT_CLOCK_HZ = 25175000;
  const DOTS_PER_FRAME = 800 * 449;
  const FRAME_RATE_HZ = DOT_CLOCK_HZ / DOTS_PER_FRAME;
  // How far the intro runs ahead of the sound being rendered, so that each
  // frame's register writes reach the worklet before their samples.
  const LOOKAHEAD_S = 0.25;
  const FRAME_WIDTH = 320;
  const FRAME_HEIGHT = 200;
  const TEXT_WIDTH = 640;
  const TEXT_HEIGHT = 400;
  const TIMING_ENTRIES = 4096;
  const ESC_MAKE = 0x01;
  const BREAK_BIT = 0x80;

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const startButton = document.getElementById('start');
  const againButton = document.getElementById('again');
  const fullscreenButton = document.getElementById('fullscreen');
  const message = document.getElementById('message');
  // The picture at its own size (320x200 frames, the 640x400 text screen).
  const picture = document.createElement('canvas');
  picture.width = FRAME_WIDTH;
  picture.height = FRAME_HEIGHT;
  const pictureContext = picture.getContext('2d', { willReadFrequently: true });

  let intro = null;          // the emscripten module
  let soundModule = null;    // compiled sound.wasm
  let audio = null;          // AudioContext
  let sound = null;          // AudioWorkletNode
  let state = 'loading';     // loading, ready, running, paused, exited, checking
  let allowedFrame = 0;      // the intro may run frames up to this one
  let wake = null;           // resumes the suspended intro
  let streamStart = null;    // context time of the stream's first sample
  let shownFrame = -1;
  const timing = [];         // [performance.now() ms, frame] when the shown frame changed
  let cursorTimer = 0;
  let recordedWrites = null; // all writes, in ?frame mode
  const keys = [];           // set-1 bytes not yet at the keyboard port
  let keyFrame = -1;         // the retrace at which the last byte arrived

  // --- The picture -------------------------------------------------------

  // Sharp 4:3: the picture is drawn at the largest integer multiple of its
  // size that fits the 4:3 area (nearest neighbour), and the browser scales
  // that linearly to the area. Black around it.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    let width = window.innerWidth;
    let height = (width * 3) / 4;
    if (height > window.innerHeight) {
      height = window.innerHeight;
      width = (height * 4) / 3;
    }
    const factorX = Math.max(1, Math.floor((width * ratio) / picture.width));
    const factorY = Math.max(1, Math.floor((height * ratio) / picture.height));
    canvas.width = picture.width * factorX;
    canvas.height = picture.height * factorY;
    canvas.style.width = `${width}px`;
    canvas.style.height = `${height}px`;
    canvas.style.left = `${(window.innerWidth - width) / 2}px`;
    canvas.style.top = `${(window.innerHeight - height) / 2}px`;
    present();
  }

  function present() {
    context.imageSmoothingEnabled = false;
    context.drawImage(picture, 0, 0, canvas.width, canvas.height);
  }

  // RGBA pixels from the module's memory into the picture.
  function showPixels(pointer, width, height) {
    const resized = picture.width !== width;
    if (resized) {
      picture.width = width;
      picture.height = height;
    }
    const pixels = new Uint8ClampedArray(intro.HEAPU8.buffer, pointer, width * height * 4);
    pictureContext.putImageData(new ImageData(pixels, width, height), 0, 0);
    if (resized) layout();
    else present();
  }

  function showFrame(frame, now) {
    const latest = intro._web_latest_frame();
    frame = Math.min(frame, latest);
    if (frame === shownFrame) return;
    const pointer = intro._web_frame_rgba(frame) || intro._web_frame_rgba(latest);
    if (!pointer) return;
    showPixels(pointer, FRAME_WIDTH, FRAME_HEIGHT);
    shownFrame = frame;
    if (timing.length === TIMING_ENTRIES) timing.shift();
    timing.push([now, frame]);
  }

  // --- The intro ---------------------------------------------------------

  // At every retrace: may the next frame start now? Key bytes reach the
  // keyboard port one a frame: the intro reads port 60h once a frame with
  // the keyboard interrupt masked, and a real controller holds each byte
  // until it is read, so a quick press and release still shows the press.
  function onRetrace(frame) {
    deliverKey(frame);
    return frame < allowedFrame;
  }

  function deliverKey(frame) {
    if (keys.length === 0 || keyFrame === frame) return;
    intro._web_key(keys.shift());
    keyFrame = frame;
  }

  function onSuspend(resume) {
    wake = resume;
    if (state === 'checking') continueCheck();
  }

  // Lets the intro run until its retrace `frame`.
  function runTo(frame) {
    allowedFrame = Math.max(allowedFrame, frame);
    if (wake && intro._web_latest_frame() < allowedFrame) {
      // The intro waits at this retrace: a key pressed meanwhile is there
      // when it goes on.
      deliverKey(intro._web_latest_frame());
      const resume = wake;
      wake = null;
      resume();
    }
  }

  function startIntro() {
    keys.length = 0;
    keyFrame = -1;
    allowedFrame = 0;
    shownFrame = -1;
    wake = null;
    intro.ccall('web_run', 'number', [], [], { async: true }).then(onExit, fail);
  }

  // The register writes made since the last call, as a Uint32Array of
  // pairs (frame, reg << 8 | value).
  function takeWrites() {
    const count = intro._web_write_words();
    const first = intro._web_writes() >> 2;
    const words = intro.HEAPU32.slice(first, first + count);
    intro._web_take_writes();
    return words;
  }

  // --- Live: sound and the clock -----------------------------------------

  // The context time whose sample the listener hears at `now`
  // (performance.now(), ms): the output timestamp carried forward, never
  // beyond what has been rendered.
  function heardTime(now) {
    const stamp = audio.getOutputTimestamp ? audio.getOutputTimestamp() : null;
    let time;
    if (stamp && stamp.performanceTime > 0) {
      time = stamp.contextTime + Math.max(0, now - stamp.performanceTime) / 1000;
    } else {
      time = audio.currentTime - (audio.baseLatency || 0) - (audio.outputLatency || 0);
    }
    return Math.min(time, audio.currentTime);
  }

  // Once a display frame. The animation frame's own timestamp is not used:
  // it can run ahead of the real clock.
  function tick() {
    if (state !== 'running') return;
    const now = performance.now();
    if (streamStart !== null) {
      const rendered = audio.currentTime - streamStart;
      // Writes stamped with frame f are made before retrace f.
      runTo(Math.floor((rendered + LOOKAHEAD_S) * FRAME_RATE_HZ) + 1);
      const words = takeWrites();
      if (words.length > 0) sound.port.postMessage({ writes: words }, [words.buffer]);
      const heard = heardTime(now) - streamStart;
      showFrame(Math.max(0, Math.floor(heard * FRAME_RATE_HZ)), now);
    }
    requestAnimationFrame(tick);
  }

  async function startSound() {
    if (!audio) {
      audio = new AudioContext({ latencyHint: 'interactive' });
      await audio.audioWorklet.addModule('sound-worklet.js');
    }
    await audio.resume();
    streamStart = null;
    // The first stretch of frames before the stream starts, so that their
    // writes are in the worklet before their samples are due, whenever its
    // first block comes.
    runTo(Math.ceil(LOOKAHEAD_S * FRAME_RATE_HZ) + 1);
    sound = new AudioWorkletNode(audio, 'mirax-sound', {
      numberOfInputs: 0,
      outputChannelCount: [1],
      processorOptions: { module: soundModule, writes: takeWrites() },
    });
    sound.port.onmessage = (event) => {
      if (event.data.started !== undefined) streamStart = event.data.started / audio.sampleRate;
    };
    sound.connect(audio.destination);
  }

  async function start() {
    startButton.hidden = true;
    try {
      await startSound();
    } catch (error) {
      fail(error);
      return;
    }
    state = 'running';
    requestAnimationFrame(tick);
  }

  // A hidden tab stops the audio clock, and with it the intro; both go on
  // from the same moment when the tab is shown again.
  function onVisibility() {
    if (document.hidden && state === 'running') {
      state = 'paused';
      audio.suspend();
    } else if (!document.hidden && state === 'paused') {
      audio.resume().then(() => {
        if (state !== 'paused') return;
        state = 'running';
        requestAnimationFrame(tick);
      });
    }
  }

  function workletStats() {
    return new Promise((resolve) => {
      if (!sound) {
        resolve(null);
        return;
      }
      const previous = sound.port.onmessage;
      sound.port.onmessage = (event) => {
        if (event.data.late === undefined) {
          previous(event);
          return;
        }
        sound.port.onmessage = previous;
        resolve(event.data);
      };
      sound.port.postMessage('stats');
    });
  }

  // --- The end: the text screen ------------------------------------------

  // The 16 colours of VGA text mode.
  function textColour(index) {
    const intensity = index & 8 ? 0x55 : 0;
    const red = (index & 4 ? 0xaa : 0) + intensity;
    const green = index === 6 ? 0x55 : (index & 2 ? 0xaa : 0) + intensity;
    const blue = (index & 1 ? 0xaa : 0) + intensity;
    return `rgb(${red},${green},${blue})`;
  }

  function onExit() {
    state = 'exited';
    if (sound) {
      sound.disconnect();
      sound = null;
      audio.suspend();
    }
    const pointer = intro._web_exit_screen_rgba();
    if (!pointer) {
      fail(new Error('the exit screen cannot be drawn'));
      return;
    }
    showPixels(pointer, TEXT_WIDTH, TEXT_HEIGHT);
    const saved = pictureContext.getImageData(0, 0, TEXT_WIDTH, TEXT_HEIGHT);
    // The cursor: scan lines 13 and 14 of its cell, blinking every 8 frames
    // of the 70 Hz text mode.
    const cursor = intro._web_cursor();
    const row = (cursor >> 8) & 0xff;
    const column = cursor & 0xff;
    const colour = textColour((cursor >> 16) & 0x0f);
    let visible = false;
    cursorTimer = setInterval(() => {
      visible = !visible;
      pictureContext.putImageData(saved, 0, 0);
      if (visible) {
        pictureContext.fillStyle = colour;
        pictureContext.fillRect(column * 8, row * 16 + 13, 8, 2);
      }
      present();
    }, (8 * 1000) / FRAME_RATE_HZ);
    againButton.hidden = false;
    againButton.focus();
  }

  async function again() {
    againButton.hidden = true;
    clearInterval(cursorTimer);
    startIntro();
    await start();
  }

  // --- ?frame=N ----------------------------------------------------------

  let checkTarget = 0;

  function checkFrame(frame) {
    state = 'checking';
    checkTarget = frame;
    recordedWrites = [];
    startIntro();
  }

  // Runs on in slices, so the page stays responsive on the way to a far
  // frame, and hashes the frame once it is reached.
  function continueCheck() {
    recordedWrites.push(takeWrites());
    const latest = intro._web_latest_frame();
    if (latest < checkTarget) {
      setTimeout(() => runTo(Math.min(checkTarget, latest + 1024)), 0);
      return;
    }
    showFrame(checkTarget, performance.now());
    const bytes = pictureContext.getImageData(0, 0, FRAME_WIDTH, FRAME_HEIGHT).data;
    crypto.subtle.digest('SHA-256', bytes).then((digest) => {
      const hex = Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
      canvas.setAttribute('data-frame-sha256', hex);
    }, fail);
  }

  function allRecordedWrites() {
    const total = recordedWrites.reduce((sum, words) => sum + words.length, 0);
    const all = new Uint32Array(total);
    let at = 0;
    for (const words of recordedWrites) {
      all.set(words, at);
      at += words.length;
    }
    return all;
  }

  // --- Keys, buttons, start-up -------------------------------------------

  // KeyboardEvent.code to the set-1 scan codes a PC keyboard sends.
  const SCAN_CODES = { Escape: 0x01, Minus: 0x0c, Equal: 0x0d, Backspace: 0x0e, Tab: 0x0f,
    BracketLeft: 0x1a, BracketRight: 0x1b, Enter: 0x1c, Space: 0x39 };
  [['1234567890', 0x02, 'Digit'], ['QWERTYUIOP', 0x10, 'Key'], ['ASDFGHJKL', 0x1e, 'Key'],
    ['ZXCVBNM', 0x2c, 'Key']].forEach(([letters, first, prefix]) => {
    [...letters].forEach((key, i) => { SCAN_CODES[prefix + key] = first + i; });
  });

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  }

  function onKey(event) {
    if (event.code === 'KeyF' && event.type === 'keydown' && !event.repeat) toggleFullscreen();
    const code = SCAN_CODES[event.code];
    if (code === undefined || (state !== 'running' && state !== 'paused')) return;
    keys.push(event.type === 'keydown' ? code : code | BREAK_BIT);
    if (code === ESC_MAKE) event.preventDefault();
  }

  function fail(error) {
    message.textContent = `mirax: ${error.message || error}`;
    message.hidden = false;
    console.error(error);
  }

  async function main() {
    layout();
    window.addEventListener('resize', layout);
    fullscreenButton.addEventListener('click', toggleFullscreen);
    intro = await createIntro();
    intro.onRetrace = onRetrace;
    intro.onSuspend = onSuspend;
    const frameParameter = new URLSearchParams(window.location.search).get('frame');
    if (frameParameter !== null) {
      const frame = Number(frameParameter);
      if (!Number.isInteger(frame) || frame < 0 || frame > 0xffffffff) throw new Error(`bad frame '${frameParameter}'`);
      checkFrame(frame);
      return;
    }
    soundModule = await WebAssembly.compileStreaming(fetch('sound.wasm'));
    // The scene before the first frame, still, until a click starts it all.
    startIntro();
    showFrame(0, performance.now());
    state = 'ready';
    startButton.hidden = false;
    startButton.addEventListener('click', start);
    againButton.addEventListener('click', again);
    document.addEventListener('keydown', onKey);
    document.addEventListener('keyup', onKey);
    document.addEventListener('visibilitychange', onVisibility);
  }

  // For the checks in headless Chromium.
  window.mirax = {
    status: () => ({ state, frame: intro ? intro._web_latest_frame() : 0, shown: shownFrame }),
    // The audio clock against the page's clock: [performance.now() ms,
    // AudioContext.currentTime s].
    clock: () => (audio ? [performance.now(), audio.currentTime] : null),
    timing: () => timing.slice(),
    writes: () => allRecordedWrites(),
    soundModule: () => soundModule || WebAssembly.compileStreaming(fetch('sound.wasm')),
    workletStats,
  };

  main().catch(fail);
})();
