// index.html?frame=N: runs the intro to frame N without sound, draws it and
// sets the canvas's data-frame-sha256 to the SHA-256 of that frame's
// 320x200 RGBA bytes (row by row, alpha 255). The register writes are kept
// for the frames up to WRITES_KEPT_FRAMES only, so a far frame costs time,
// not memory.

// The largest frame number, as mirax-capture takes for --frames.
export const LAST_FRAME = 0xfffffffe;
export const WRITES_KEPT_FRAMES = 8192;

// The frame `?frame=` names, or an Error for a value that is not plain
// decimal digits from 0 to LAST_FRAME.
export function parseFrame(text) {
  if (!/^[0-9]{1,10}$/.test(text) || Number(text) > LAST_FRAME) {
    return new Error(`bad frame '${text}' (a whole number from 0 to ${LAST_FRAME}, decimal digits only)`);
  }
  return Number(text);
}

export function createCheck({ intro, runTo, takeWrites, showFrame, pixels, canvas, onError }) {
  let target = 0;
  let recorded = [];
  let recordedWords = 0;

  function start(frame) {
    target = frame;
    recorded = [];
    recordedWords = 0;
  }

  // At each suspension of the intro: keeps the writes that are kept, and
  // goes on in slices of 1,024 frames (the page stays responsive on the way
  // to a far frame) until the frame is reached, then hashes it.
  function onSuspend() {
    const words = takeWrites();
    const latest = intro._web_latest_frame();
    if (target <= WRITES_KEPT_FRAMES && words.length > 0) {
      recorded.push(words);
      recordedWords += words.length;
    }
    if (latest < target) {
      setTimeout(() => runTo(Math.min(target, latest + 1024)), 0);
      return;
    }
    showFrame(target);
    crypto.subtle.digest('SHA-256', pixels()).then((digest) => {
      const hex = Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
      canvas.setAttribute('data-frame-sha256', hex);
    }, onError);
  }

  // The writes of the run as a Uint32Array of pairs (frame, reg << 8 | value).
  function writes() {
    if (target > WRITES_KEPT_FRAMES) throw new Error(`the writes are kept only up to frame ${WRITES_KEPT_FRAMES}`);
    const all = new Uint32Array(recordedWords);
    let at = 0;
    for (const words of recorded) {
      all.set(words, at);
      at += words.length;
    }
    return all;
  }

  // How many words of writes are held for writes().
  const keptWords = () => recordedWords;

  return { start, onSuspend, writes, keptWords };
}
