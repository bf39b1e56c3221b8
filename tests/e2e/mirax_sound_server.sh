#!/usr/bin/env bash
# The real mirax on a private X server, playing to a PulseAudio of its own
# (a null sink): the picture's delay comes from the latency the server
# reports for the stream, read until it settles, and is the whole frames
# nearest the schedule's lead and that latency; with SDL's dummy driver (a
# device and no server) it is the device buffer's, 12 frames. The figures
# are the program's own, from its pacing log.
#
# Usage: mirax_sound_server.sh BUILD_DIR   (exit 77: skipped, tools missing)
set -uo pipefail

build=${1:?usage: mirax_sound_server.sh BUILD_DIR}
mirax=$build/apps/mirax
[ -z "${MIRAX_WITHOUT_PLAYER:-}" ] || { echo "SKIP: mirax is not built (no SDL2 development files)"; exit 77; }
for tool in Xvfb xdotool timeout pulseaudio pactl; do
  command -v "$tool" >/dev/null ||
    { echo "SKIP: $tool is not installed (packages xvfb, xdotool, pulseaudio, pulseaudio-utils)"; exit 77; }
done
[ -x "$mirax" ] || { echo "FAIL: $mirax has not been built"; exit 1; }
# A build without libpulse asks no server.
grep -q '^LIBPULSE_FOUND:INTERNAL=1$' "$build/CMakeCache.txt" ||
  { echo "SKIP: mirax is built without libpulse"; exit 77; }

source "$(dirname "$0")/lib/xvfb.sh"
source "$(dirname "$0")/lib/pulse.sh"
window_test_setup 441 470

# The schedule's lead (a device buffer of 4,096 samples and 3 ms at 48 kHz)
# and a frame, in ms.
LEAD_MS=88.33
FRAME_MS=14.268

# run NAME DRIVER: runs mirax on SDL's audio DRIVER until its window is
# up, then ends it as a closed window does (SIGTERM: Esc at its first
# frame, after the delay is chosen); sets $status and $log.
run() {
  log=$work/$1.log
  SDL_AUDIODRIVER=$2 MIRAX_PACING_LOG="$log" timeout -k 5 "$RUN_LIMIT_S" "$mirax" >/dev/null 2>"$work/$1.err" &
  mirax_pid=$!
  ! wait_for_window || kill -TERM "$mirax_pid"
  wait "$mirax_pid"
  status=$?
  mirax_pid=""
}

if ! start_pulse "$work/pulse"; then
  echo "SKIP: PulseAudio did not start: $pulse_failure"
  exit 77
fi
run server pulseaudio
from=$(figure "$log" audio_latency_from)
server_ms=$(figure "$log" server_latency_ms)
said="status $status, latency $(figure "$log" audio_latency_ms) ms from ${from:-?} (the server's ${server_ms:-?} ms), delay $(figure "$log" picture_delay_frames) frames"
if [ "$status" = 0 ] && [ "$from" = server ] &&
   awk -v s="$server_ms" -v l="$(figure "$log" audio_latency_ms)" -v f="$(figure "$log" picture_delay_frames)" \
     -v lead="$LEAD_MS" -v frame="$FRAME_MS" \
     'BEGIN { exit !(s > 0 && s < 2000 && l - lead - s < 0.2 && s + lead - l < 0.2 && f == int(l / frame + 0.5)) }'; then
  pass "PulseAudio: $said"
else
  fail "PulseAudio: $said; stderr: $(head -3 "$work/server.err")"
fi
kill "$pulse_pid" 2>/dev/null
wait "$pulse_pid" 2>/dev/null
pulse_pid=""
unset PULSE_SERVER

run device dummy
said="status $status, latency $(figure "$log" audio_latency_ms) ms from $(figure "$log" audio_latency_from), delay $(figure "$log" picture_delay_frames) frames"
if [ "$status" = 0 ] && [ "$(figure "$log" audio_latency_from)" = buffer ] && [ "$(figure "$log" picture_delay_frames)" = 12 ]; then
  pass "a device without a server: $said"
else
  fail "a device without a server: $said; stderr: $(head -3 "$work/device.err")"
fi

[ "$failures" = 0 ]
