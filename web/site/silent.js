// The intro's clock where there is no sound device: the same face as
// live.js's, paced by the page's own clock (performance.now(), which the
// display frames follow) and playing nothing. Pausing stops the clock;
// resuming goes on from where it stopped.

export function createSilent() {
  // Performance.now() ms at the stream's first sample.
  let startedAt = 0;
  // Performance.now() ms of the pause, while paused.
  let pausedAt = null;
  // Time paused before.
  let pausedMs = 0;

  const seconds = (now) => ((pausedAt ?? now) - startedAt - pausedMs) / 1000;

  return {
    // The writes of the first frames have nowhere to go.
    start: async () => {
      startedAt = performance.now();
      pausedAt = null;
      pausedMs = 0;
    },
    stop() {},
    setLevel() {},
    stats: async () => null,
    record: async () => null,
    send() {},
    async pause() {
      pausedAt ??= performance.now();
      return seconds(pausedAt);
    },
    async resume(beforeGoingOn) {
      beforeGoingOn();
      if (pausedAt !== null) pausedMs += performance.now() - pausedAt;
      pausedAt = null;
      return true;
    },
    rendered: () => seconds(performance.now()),
    heard: (now) => seconds(now),
    clock: () => [performance.now(), seconds(performance.now())],
  };
}
