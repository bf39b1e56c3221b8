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

work=$(mktemp -d)
xvfb_pid=
trap '[ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
# The window tests' private Xvfb (1024x768, room for the 960x720 window).
source "$(dirname "$0")/../tests/e2e/lib/xvfb.sh"
start_xvfb 200 240

MIRAX_PACING_LOG="$work/pacing.txt" "$mirax" >"$work/stdout.txt" 2>"$work/stderr.txt" &
pid=$!
sleep "$seconds"
window=$(xdotool search --name '^mirax$' | head -n 1)
[ -n "$window" ] && xdotool windowfocus "$window" 2>/dev/null || true
xdotool keydown Escape; sleep 0.1; xdotool keyup Escape
status=0
wait "$pid" || status=$?
echo "exit_status $status"
cat "$work/pacing.txt"
grep -v '^CRITICAL' "$work/stderr.txt" >&2 || true
