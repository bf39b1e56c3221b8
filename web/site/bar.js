// Where the controls' bar goes and when it shows. It lies in the black band
// below the picture, or else in the band at its left, wherever one has room,
// and over the picture only where neither has (wrapping on the narrowest
// screens so that every control stays on them). While the intro runs, the
// bar fades after a few seconds without input, and the pointer hides with
// it; a pointer's movement, a tap or a key brings both back.

const MARGIN_PX = 8;
const FADE_AFTER_MS = 3000;
const PLACES = ['below', 'side', 'over'];

export function createBar(bar) {
  let box = null;      // the picture's last layout (see picture.js)
  let running = false;
  let fadeTimer = 0;
  // Whether the bar was faded when the last pointer went down: a tap that
  // only brings it back does nothing else.
  let fadedAtPointer = false;

  // Tries the bar at `place`, at most `maxWidth` wide, anchored at the
  // bottom left or right; returns its size.
  function tryPlace(place, maxWidth, side) {
    bar.classList.remove(...PLACES);
    bar.classList.add(place);
    bar.style.maxWidth = maxWidth === null ? 'none' : `${maxWidth}px`;
    bar.style.left = side === 'left' ? `${MARGIN_PX}px` : 'auto';
    bar.style.right = side === 'right' ? `${MARGIN_PX}px` : 'auto';
    bar.style.bottom = `${MARGIN_PX}px`;
    return bar.getBoundingClientRect();
  }

  function place(newBox) {
    if (newBox) box = newBox;
    if (!box || bar.hidden) return;
    const below = box.areaHeight - (box.top + box.height) - 2 * MARGIN_PX;
    const across = box.areaWidth - 2 * MARGIN_PX;
    if (tryPlace('below', across, 'right').height <= below) return;
    const column = tryPlace('side', null, 'left');
    if (column.width <= box.left - 2 * MARGIN_PX && column.height <= box.areaHeight - 2 * MARGIN_PX) return;
    tryPlace('over', across, 'right');
  }

  function fade(faded) {
    bar.classList.toggle('faded', faded);
    document.body.classList.toggle('idle', faded);
  }

  // Brings the bar back, and fades it again later while the intro runs.
  function wake() {
    fade(false);
    clearTimeout(fadeTimer);
    if (running) fadeTimer = setTimeout(() => fade(true), FADE_AFTER_MS);
  }

  document.addEventListener('pointermove', wake);
  document.addEventListener('keydown', wake);
  document.addEventListener('pointerdown', () => {
    fadedAtPointer = bar.classList.contains('faded');
    wake();
  }, true);

  return {
    place,
    // Shown at all (while an intro plays).
    show(visible) {
      bar.hidden = !visible;
      if (!visible) running = false;
      place();
      wake();
    },
    // While the intro runs the bar may fade; paused, it stays.
    setRunning(value) {
      running = value;
      wake();
    },
    // Whether the last pointer that went down only brought the bar back.
    tapOnlyWoke: () => fadedAtPointer,
  };
}
