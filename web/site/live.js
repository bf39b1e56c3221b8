// The sound and the clock of the live intro: an AudioContext with the sound
// worklet behind a gain (mute and volume), its clock the intro's clock: the
// context's time less the time the worklet held its stream. A pause holds
// the stream from the next render quantum on, and the context goes on
// (silent) for a few seconds, so a resume is as quick; a longer pause and
// a hidden tab also suspend the context. Either way the stream goes on from the very sample where it
// stopped.

import { BLINK, GECKO } from './engine.js';

// How long a browser may take to start the sound or the worklet's stream.
export const AUDIO_START_TIMEOUT_MS = 4000;
// How long a visitor's pause keeps the context running (silent), so that
// quick toggles need no answer from the sound device.
const SUSPEND_AFTER_MS = 5000;

function within(promise, ms, what) {
  let timer = 0;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(what)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// Gecko answers `outputLatency` and `getOutputTimestamp()` by asking its
// sound server while it holds the lock of the page's audio graph. When the
// question meets the audio callback, which needs that lock, the graph, the
// callback and the sound server wait for each other for good: the tab's
// sound and script stop, and then the whole browser stops answering (seen
// with PulseAudio, in about every second run of five page starts). Its
// latency is not asked for there; Chromium answers from what its audio
// thread last told it.
const LATENCY_ASKED_SAFELY = !GECKO;

// Whether the browser lists a sound output: false when it lists none, null
// where it cannot tell. Blink lists one `audiooutput` entry, without
// asking the visitor, wherever it has a device to play on (a sound server,
// a sound card), and none where it plays into a stand-in output of its
// own, whose clock runs as a device's would. Only Blink's list is asked:
// Gecko lists no output even where it plays through its sound server
// (there a context that never starts tells instead), and in an engine not
// known to list its outputs an empty list would silence a working device.
// Without a secure context there is no list to ask.
async function soundOutputListed() {
  if (!BLINK || !navigator.mediaDevices || !navigator.mediaDevices.enumerateDevices) return null;
  try {
    const devices = await within(navigator.mediaDevices.enumerateDevices(), AUDIO_START_TIMEOUT_MS, 'no device list');
    return devices.some((device) => device.kind === 'audiooutput');
  } catch {
    return null;
  }
}

export function createLive({ soundModule, workletUrl, onFailure }) {
  let audio = null;
  let node = null;
  let gain = null;
  // Context time of the stream's first sample.
  let streamStart = null;
  // Context time the stream was held, up to its last going on.
  let heldSeconds = 0;
  let holding = false;
  // While held: the seconds of the stream rendered, once the worklet said.
  let heldStream = null;
  // Once the last hold is answered: the seconds of the stream heard then.
  let heldHeard = null;
  // Going on from an answered hold: {stream: its heldHeard, at: the
  // performance.now() ms just before the stream went on}.
  let goingOn = null;
  // The last hold or go-on asked of the worklet.
  let holdSeq = 0;
  // Seq to the function awaiting its answer.
  const holdReplies = new Map();
  let level = 1;

  // The context closed and `error` marked as the browser having no sound
  // device, for the page to play without sound.
  function noSoundDevice(error) {
    audio.close().catch(() => {});
    audio = null;
    error.noSoundDevice = true;
    return error;
  }

  // Starts the sound with the writes of the first frames: resolves once the
  // stream plays; rejects with an Error that says what did not start, and
  // that has `noSoundDevice` set where the browser has no device to play on.
  async function start(firstWrites) {
    stop();
    if (audio) audio.close().catch(() => {});
    audio = new AudioContext({ latencyHint: 'playback' });
    const running = audio.resume();
    const outputListed = soundOutputListed();
    await within(audio.audioWorklet.addModule(workletUrl), AUDIO_START_TIMEOUT_MS, 'the sound worklet did not load');
    try {
      await within(running, AUDIO_START_TIMEOUT_MS, 'the browser did not start the sound');
    } catch (error) {
      // After a gesture, a context that never starts has no device to play
      // on (Firefox with no sound server); without one, the browser wants
      // a gesture and a retry under a click may start it.
      if (navigator.userActivation && navigator.userActivation.hasBeenActive) throw noSoundDevice(error);
      throw error;
    }
    // A context that runs without any output listed plays into the
    // browser's stand-in for a device (Chromium with no sound server).
    if ((await outputListed) === false) throw noSoundDevice(new Error('no sound output is listed'));
    streamStart = null;
    heldSeconds = 0;
    holding = false;
    heldStream = null;
    heldHeard = null;
    goingOn = null;
    holdReplies.clear();
    gain = new GainNode(audio, { gain: level });
    gain.connect(audio.destination);
    const started = new Promise((resolve, reject) => {
      node = new AudioWorkletNode(audio, 'mirax-sound', {
        numberOfInputs: 0,
        outputChannelCount: [1],
        processorOptions: { module: soundModule, writes: firstWrites },
      });
      node.onprocessorerror = () => {
        const error = new Error('the sound worklet failed');
        reject(error);
        onFailure(error);
      };
      node.port.onmessage = (event) => {
        if (event.data.seq !== undefined) {
          holdReplies.get(event.data.seq)?.(event.data);
          holdReplies.delete(event.data.seq);
          return;
        }
        if (event.data.started === undefined) return;
        streamStart = event.data.started / audio.sampleRate;
        resolve();
      };
    });
    node.connect(gain);
    await within(started, AUDIO_START_TIMEOUT_MS, 'the sound worklet did not start');
  }

  function stop() {
    if (node) {
      node.disconnect();
      node.port.onmessage = null;
      node.onprocessorerror = null;
      node = null;
    }
    if (gain) gain.disconnect();
    gain = null;
    if (audio && audio.state === 'running') audio.suspend();
  }

  // The context time whose sample the listener hears at `now`
  // (performance.now(), ms): the output timestamp carried forward, never
  // beyond what has been rendered. Where asking for the output latency may
  // hang the browser (see LATENCY_ASKED_SAFELY), the time rendered less the
  // base latency.
  function heardTime(now) {
    if (!LATENCY_ASKED_SAFELY) return audio.currentTime - (audio.baseLatency || 0);
    const stamp = audio.getOutputTimestamp ? audio.getOutputTimestamp() : null;
    let time;
    if (stamp && stamp.performanceTime > 0) {
      time = stamp.contextTime + Math.max(0, now - stamp.performanceTime) / 1000;
    } else {
      time = audio.currentTime - (audio.baseLatency || 0) - (audio.outputLatency || 0);
    }
    return Math.min(time, audio.currentTime);
  }

  // Seconds of the stream heard at `now` (performance.now(), ms). After a
  // resume, never more than the real time since it went on beyond where
  // the listener stood at the pause: the stream cannot play faster. The
  // output timestamp can say more: one from before a suspended context ran
  // again carries forward over the suspension to the time rendered, a
  // whole output latency ahead of what is heard, until the audio thread
  // renews it.
  function heard(now) {
    const estimate = heardTime(now) - streamStart - heldSeconds;
    if (goingOn === null) return estimate;
    return Math.min(estimate, goingOn.stream + Math.max(0, now - goingOn.at) / 1000);
  }

  // Holds the stream (`on`) or lets it go on; resolves with the worklet's
  // answer, {heldFrames}.
  function hold(on) {
    const seq = ++holdSeq;
    return new Promise((resolve) => {
      holdReplies.set(seq, resolve);
      node.port.postMessage({ hold: on, seq });
    });
  }

  // Holds the stream at once; with `suspendContext` (a hidden tab) the
  // context stops too. Resolves with the seconds of the stream heard by the
  // worklet's answer (at most where it held), or null when a pause or a
  // resume came first.
  async function pause(suspendContext) {
    if (!node) return null;
    holding = true;
    heldHeard = null;
    goingOn = null;
    const answer = hold(true);
    const asked = holdSeq;
    if (suspendContext && audio.state === 'running') audio.suspend();
    // A pause that lasts stops the context too, which then costs nothing;
    // its resume waits for the device again.
    setTimeout(() => {
      if (holdSeq === asked && audio && audio.state === 'running') audio.suspend();
    }, SUSPEND_AFTER_MS);
    const { samples, heldFrames } = await answer;
    if (holdSeq !== asked) return null;
    heldStream = samples / audio.sampleRate;
    // The stream's last sample before the hold plays at the context time
    // where it held (every quantum since the start either played or held);
    // what of it has not been heard yet is ahead of the listener. Not the
    // context time rendered by now, which runs on in the silence and jumps
    // a whole device buffer at a time: it put the picture up to a buffer
    // behind the sound, which then jumped ahead at the resume.
    const heldContextTime = streamStart + (samples + heldFrames) / audio.sampleRate;
    heldHeard = heldStream - Math.max(0, heldContextTime - heardTime(performance.now()));
    return heldHeard;
  }

  // Seconds of the stream rendered so far.
  function rendered() {
    if (holding && heldStream !== null) return heldStream;
    return audio.currentTime - streamStart - heldSeconds;
  }

  // Lets the stream go on once the context runs, calling `beforeGoingOn()`
  // just before (so that the writes of the frames ahead are there first).
  // Resolves with true once it goes on, false when the context does not
  // run yet (a sound server slow to answer), null when a pause or another
  // resume came first.
  async function resume(beforeGoingOn) {
    const asked = holdSeq;
    if (audio.state !== 'running') {
      await within(audio.resume(), AUDIO_START_TIMEOUT_MS, 'the browser did not start the sound again');
    }
    if (holdSeq !== asked) return null;
    if (audio.state !== 'running') return false;
    beforeGoingOn();
    // Until the worklet answers, the time held as it stands now: a pause
    // and a resume may come before that answer.
    if (heldStream !== null) heldSeconds = audio.currentTime - streamStart - heldStream;
    goingOn = heldHeard === null ? null : { stream: heldHeard, at: performance.now() };
    holding = false;
    heldStream = null;
    const answer = await hold(false);
    if (holdSeq !== asked + 1) return null;
    heldSeconds = answer.heldFrames / audio.sampleRate;
    return true;
  }

  function setLevel(value) {
    level = value;
    if (gain) gain.gain.value = value;
  }

  // Sends the worklet `message`; resolves with its first answer that holds
  // `field` (null without a stream).
  function ask(message, field) {
    return new Promise((resolve) => {
      if (!node) {
        resolve(null);
        return;
      }
      const previous = node.port.onmessage;
      node.port.onmessage = (event) => {
        if (event.data[field] === undefined) {
          previous(event);
          return;
        }
        node.port.onmessage = previous;
        resolve(event.data);
      };
      node.port.postMessage(message);
    });
  }

  const stats = () => ask('stats', 'late');
  // The next `count` samples that the worklet hands out, from the sample
  // `from` of the stream: {recorded, from, rate}.
  const record = (count) => ask({ record: count }, 'recorded');

  return {
    start,
    stop,
    setLevel,
    stats,
    record,
    send: (words) => node.port.postMessage({ writes: words }, [words.buffer]),
    pause,
    resume,
    // Seconds of the stream rendered so far, and heard at `now`.
    rendered,
    heard,
    clock: () => (audio ? [performance.now(), audio.currentTime] : null),
  };
}
