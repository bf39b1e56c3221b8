#!/usr/bin/env bash
# Runs the windowed mirax under a private Xvfb for SECONDS (default 60),
# ends it with a held Esc, and prints what it measured about its own pacing:
# the intro's frame rate and the spread of its frame intervals, how many
# frames reached the screen, the time to the first picture, and audio writes
# that arrived after their place in the stream had played.
#
#   scripts/measure-pacing.sh [SECONDS] [BUILD_DIR]
#
# Sound goes to whatever SDL finds (set SDL_AUDIODRIVER to choose; with a
# PulseAudio null sink the device consumes samples at its real rate).
set -euo pipefail
seconds=${1:-60}
build=${2:-build}
mirax=$build/apps/mirax
[ -x "$mirax" ] || { echo "measure-pacing: $mirax not built" >&2; exit 1; }
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "measure-pacing: $tool is missing (apt-get install xvfb xdotool)" >&2; exit 1; }
done

source "$(dirname "$0")/lib/started_processes.sh"
begin_work
# The window tests' private Xvfb (1024x768, room for the 960x720 window).
source "$(dirname "$0")/../tests/e2e/lib/xvfb.sh"
start_xvfb 200 240
servers+=("$xvfb_pid")

MIRAX_PACING_LOG="$work/pacing.txt" "$mirax" >"$work/stdout.txt" 2>"$work/stderr.txt" &
pid=$!
pids+=("$pid")
sleep "$seconds"
window=$(xdotool search --name '^mirax$' | head -n 1)
[ -n "$window" ] && xdotool windowfocus "$window" 2>/dev/null || true
xdotool keydown Escape; sleep 0.1; xdotool keyup Escape
status=0
wait "$pid" || status=$?
echo "exit_status $status"
cat "$work/pacing.txt"
grep -v '^CRITICAL' "$work/stderr.txt" >&2 || true
