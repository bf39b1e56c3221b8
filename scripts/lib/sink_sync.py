#!/usr/bin/env python3
"""Places a recording of the sound server's sink against the intro's own
sound and the window's picture, for scripts/measure-cpu-pulse.sh --record.

  sink_sync.py stamp WAV RATE_HZ
      Reads raw 16-bit stereo from standard input (parec --raw), writes it
      to WAV and, to WAV.reads, a line for each read: when it returned on
      CLOCK_MONOTONIC (ns) and the samples read by then. The least of (time
      - samples / RATE_HZ), from the reads that waited least, is when the
      recording's sample 0 reached the reader.

  sink_sync.py match WAV CAPTURE_WAV PACING_LOG [SINK_LATENCY_MS]
      Finds by cross-correlation, sample by sample, where the capture's
      sample 0 (mirax-capture --wav, mono, same rate) lies in the recording:
      one lag that fits all its 1 s windows from 6 s on, by how much it
      beats any other, and each window's own lag near it; then prints how
      long after each frame began its sound reached the sink and its
      picture the window (the pacing log's frame0_monotonic_ns and
      picture_after_frame_ms_mean), both on CLOCK_MONOTONIC, and the step
      between them.
"""
import os
import sys
import time
import wave

WINDOW_S = 1.0   # each correlated window
SETTLE_S = 6.0   # the server's start and the late writes it makes
BLOCK_S = 0.002  # the coarse search's step (pooled with its neighbours:
                 # wider than the few samples the live sound's writes wander)
NEAR_S = 0.005   # how far from the coarse lag each window's own may lie
APART_S = 0.010  # another lag this far off is another fit


def stamp(path, rate_hz):
    frame_bytes = 4
    total = 0
    with wave.open(path, "wb") as out, open(path + ".reads", "w") as reads:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(rate_hz)
        while True:
            data = os.read(0, 1 << 16)
            now_ns = time.monotonic_ns()
            if not data:
                break
            out.writeframesraw(data)
            total += len(data)
            reads.write(f"{now_ns} {total // frame_bytes}\n")


def read_wav(path):
    import numpy as np
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            sys.exit(f"sink_sync: {path} is not 16-bit")
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
        return data.reshape(-1, w.getnchannels()), w.getframerate()


def fields(path):
    values = {}
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 2:
                values[parts[0]] = parts[1]
    return values


def scores(recording, window):
    """Normalised cross-correlation of `window` at every lag of `recording`."""
    import numpy as np
    size = 1 << int(np.ceil(np.log2(len(recording) + len(window))))
    lags = len(recording) - len(window) + 1
    raw = np.fft.irfft(np.fft.rfft(recording, size) * np.conj(np.fft.rfft(window, size)), size)[:lags]
    energy = np.concatenate(([0.0], np.cumsum(recording * recording)))
    local = energy[len(window):len(window) + lags] - energy[:lags]
    return raw / np.sqrt(np.maximum(local, 1e-9) * max(float(np.dot(window, window)), 1e-9))


def match(recording_path, capture_path, log_path, sink_latency_ms):
    import numpy as np
    rec, rate = read_wav(recording_path)
    cap, cap_rate = read_wav(capture_path)
    if rate != cap_rate:
        sys.exit(f"sink_sync: the recording is at {rate} Hz, the capture at {cap_rate} Hz")
    log = fields(log_path)
    mono = rec.astype(np.float64).mean(axis=1)
    sound = cap[:, 0].astype(np.float64)
    n = int(WINDOW_S * rate)
    # The recording may begin before or after the intro's first sample;
    # offset o puts the capture's sample k at the recording's k + o.
    least = -len(sound)
    block = int(BLOCK_S * rate)
    blocks = (len(mono) - least) // block + 1
    # The live sound places each write within a few samples of the capture's
    # place (the schedule follows the frame clock's jitter), so no stretch
    # is a bit-exact copy: each window is scored at every lag, the scores
    # pooled in BLOCK_S steps and summed over all windows, so that one lag
    # fits them all where the tune's repeated rows fit only some.
    starts = []
    total = np.zeros(blocks)
    curves = []
    for at in range(int(SETTLE_S * rate), len(sound) - n + 1, n):
        window = sound[at:at + n]
        if np.dot(window, window) < 1:
            continue  # silence fits anywhere
        score = scores(mono, window)
        pooled = np.full(blocks, -1.0)
        np.maximum.at(pooled, (np.arange(len(score)) - at - least) // block, score)
        total += pooled
        starts.append(at)
        curves.append(score)
    if len(starts) < 3:
        sys.exit("sink_sync: too little sound to match")
    total /= len(starts)
    wide = np.maximum(total, np.maximum(np.roll(total, 1), np.roll(total, -1)))
    best = int(np.argmax(wide))
    away = wide.copy()
    apart = int(APART_S / BLOCK_S)
    away[max(0, best - apart):best + apart + 1] = -2
    coarse = least + best * block + block // 2
    # Each window's own lag near the coarse one, of the windows that lie in
    # the recording a second short of its end (the Esc changes the sound).
    near = int(NEAR_S * rate)
    own = []
    for at, score in zip(starts, curves):
        lo = max(0, at + coarse - near)
        hi = min(len(score), at + coarse + near + 1)
        if hi - lo < 2 * near or at + coarse + n > len(mono) - rate:
            continue
        k = lo + int(np.argmax(score[lo:hi]))
        own.append((at, k - at, float(score[k])))
    if not own:
        sys.exit("sink_sync: no window lies in the recording")
    lags = np.array([lag for _, lag, _ in own], dtype=np.float64)
    fits = np.array([fit for _, _, fit in own])
    print(f"{len(starts)} windows of {WINDOW_S:g} s from {SETTLE_S:g} s on, scored at every lag: "
          f"mean score {wide[best]:.3f} at the best lag, {away.max():.3f} at the best one "
          f"{APART_S * 1000:g} ms or more from it")
    print(f"{len(own)} windows in the recording: capture sample 0 at recording sample {lags.mean():.1f} "
          f"(each window's best within {NEAR_S * 1000:g} ms: {lags.min():.0f} to {lags.max():.0f}, "
          f"score {fits.min():.3f} to {fits.max():.3f}, median {np.median(fits):.3f})")
    # When the recording's sample 0 reached the reader: the reads from the
    # matched windows on (the sink's monitor sends nothing while the sink
    # waits for its first stream, which would make the earlier reads late).
    reads = np.loadtxt(recording_path + ".reads", dtype=np.int64, ndmin=2)
    since = reads[:, 1] >= own[0][0] + own[0][1]
    start_ns = int((reads[since, 0] - reads[since, 1] * 1_000_000_000 // rate).min())
    # Sample k of the capture is frame f's from k = frame_start(f, rate), and
    # frame f began at frame0 + frame_start(f, 1 s): one step for every frame.
    frame0_ns = int(log["frame0_monotonic_ns"])
    sound_ms = (start_ns + lags.mean() * 1e9 / rate - frame0_ns) / 1e6
    spread_ms = (lags.max() - lags.min()) * 1000 / rate
    picture_ms = float(log["picture_after_frame_ms_mean"])
    print(f"on CLOCK_MONOTONIC: sound at the sink {sound_ms:.1f} ms after its frame began "
          f"(its windows over {spread_ms:.1f} ms), picture presented {picture_ms:.1f} ms after it "
          f"(min {float(log['picture_after_frame_ms_min']):.1f}, max {float(log['picture_after_frame_ms_max']):.1f})")
    if log.get("schedule_restarts", "0") != "0":
        print("sink_sync: the frame schedule restarted: the figures hold for its last stretch only")
    line = f"sound reaches the sink {sound_ms - picture_ms:+.1f} ms from the picture"
    if sink_latency_ms is not None:
        line += f"; with the sink's {sink_latency_ms:.1f} ms, heard {sound_ms + sink_latency_ms - picture_ms:+.1f} ms"
    print(line + " (+: the sound later)")


def main(argv):
    if len(argv) == 4 and argv[1] == "stamp":
        stamp(argv[2], int(argv[3]))
    elif len(argv) in (5, 6) and argv[1] == "match":
        match(argv[2], argv[3], argv[4], float(argv[5]) if len(argv) == 6 else None)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
