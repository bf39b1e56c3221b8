// The controls around the picture: end (Esc), pause (Space), mute (M), a
// volume and fullscreen (F), each a button that also works by touch, in a
// bar that finds its place and fades (bar.js); the paused sign; the hint of
// the keys (or, on a touch screen, the buttons) that fades; mute and volume
// kept between visits.

import { createBar } from './bar.js';

const SETTINGS_KEY = 'mirax.sound';
// Whether the main pointer is a finger.
const COARSE = window.matchMedia('(pointer: coarse)');
const HINT_SHOWN_MS = 4000;

function loadSettings() {
  try {
    const saved = JSON.parse(localStorage.getItem(SETTINGS_KEY) || '{}');
    const volume = Number.isInteger(saved.volume) && saved.volume >= 0 && saved.volume <= 100 ? saved.volume : 100;
    return { volume, muted: saved.muted === true };
  } catch {
    // Storage blocked or unreadable.
    return { volume: 100, muted: false };
  }
}

function saveSettings(settings) {
  try {
    localStorage.setItem(SETTINGS_KEY, JSON.stringify(settings));
  } catch {
    // storage blocked: the setting holds for this visit
  }
}

// actions: end(), togglePause(), levelChanged(level 0..1)
export function createControls(actions) {
  const element = (id) => document.getElementById(id);
  const bar = createBar(element('controls'));
  const pausedSign = element('paused-sign');
  const pauseButton = element('pause');
  const muteButton = element('mute');
  const volume = element('volume');
  const hint = element('hint');
  const settings = loadSettings();
  let hintTimer = 0;

  const level = () => (settings.muted ? 0 : settings.volume / 100);
  function showSound() {
    muteButton.textContent = settings.muted ? 'unmute' : 'mute';
    muteButton.setAttribute('aria-pressed', String(settings.muted));
    muteButton.setAttribute('aria-label', settings.muted ? 'unmute (M)' : 'mute (M)');
    volume.value = String(settings.volume);
    actions.levelChanged(level());
  }

  function toggleMute() {
    settings.muted = !settings.muted;
    saveSettings(settings);
    showSound();
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
      return;
    }
    document.documentElement.requestFullscreen().then(async () => {
      // A phone shows the picture larger the long way round, where the
      // browser lets the page ask for it.
      if (COARSE.matches && screen.orientation && screen.orientation.lock) {
        screen.orientation.lock('landscape').catch(() => {});
      }
      // Where the browser offers it, Esc then reaches the intro, and
      // leaving fullscreen takes holding Esc (or F here).
      let locked = false;
      if (navigator.keyboard && navigator.keyboard.lock) {
        locked = await navigator.keyboard.lock(['Escape']).then(() => true, () => false);
      }
      // Low on the screen: the browser says how to leave fullscreen in a
      // banner at the top, over where the hint would be.
      showHint(locked ? 'hold Esc or press F to leave fullscreen'
        : 'Esc leaves fullscreen · F fullscreen', { low: true });
    }, () => {});
  }

  // Faded out, the hint leaves the page, so it costs nothing to draw.
  function showHint(text, { low = false } = {}) {
    hint.textContent = text;
    hint.classList.toggle('low', low);
    hint.hidden = false;
    hint.classList.remove('faded');
    clearTimeout(hintTimer);
    hintTimer = setTimeout(() => hint.classList.add('faded'), HINT_SHOWN_MS);
  }
  hint.addEventListener('transitionend', () => {
    if (hint.classList.contains('faded')) hint.hidden = true;
  });

  element('end').addEventListener('click', () => actions.end());
  pauseButton.addEventListener('click', () => actions.togglePause());
  muteButton.addEventListener('click', toggleMute);
  volume.addEventListener('input', () => {
    settings.volume = Number(volume.value);
    if (settings.volume > 0) settings.muted = false;
    saveSettings(settings);
    showSound();
  });
  element('fullscreen').addEventListener('click', toggleFullscreen);
  document.addEventListener('fullscreenchange', () => {
    if (!document.fullscreenElement && navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
  });
  showSound();

  return {
    toggleMute,
    toggleFullscreen,
    level,
    place: bar.place,
    setRunning: bar.setRunning,
    tapOnlyWoke: bar.tapOnlyWoke,
    // The bar, and with it the hint, shown or not.
    show(visible) {
      bar.show(visible);
      if (!visible) {
        pausedSign.hidden = true;
        clearTimeout(hintTimer);
        hint.hidden = true;
      }
    },
    showPaused(paused) {
      pausedSign.hidden = !paused;
      pauseButton.textContent = paused ? 'resume' : 'pause';
      pauseButton.setAttribute('aria-label', paused ? 'resume (Space)' : 'pause (Space)');
    },
    // Where the main pointer is a finger, the buttons rather than keys.
    showKeys: () => showHint(COARSE.matches
      ? 'tap the picture to pause · end stops the intro'
      : 'Esc ends · F fullscreen · Space pause · M mute'),
  };
}
