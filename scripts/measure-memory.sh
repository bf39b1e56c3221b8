#!/usr/bin/env bash
# Runs the windowed mirax under a private Xvfb for SECONDS (default 3600)
# with SDL's disk audio driver writing to /dev/null, samples its resident
# memory (VmRSS) and peak (VmHWM) every 10 s, and prints the figures after
# the first minute and at the end: the window's memory must stay flat
# however long it runs.
#
#   scripts/measure-memory.sh [SECONDS] [BUILD_DIR]
set -euo pipefail
seconds=${1:-3600}
build=${2:-build}
mirax=$build/apps/mirax
[ -x "$mirax" ] || { echo "measure-memory: $mirax not built" >&2; exit 1; }
for tool in Xvfb; do
  command -v "$tool" >/dev/null || { echo "measure-memory: $tool is missing (apt-get install xvfb)" >&2; exit 1; }
done
[ "$seconds" -ge 70 ] || { echo "measure-memory: at least 70 s" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null; [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "$0")/../tests/e2e/lib/xvfb.sh"
start_xvfb 361 380

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$mirax" >/dev/null 2>"$work/stderr.txt" &
pid=$!
start=$(date +%s)
# kb NAME: a line of the program's status, in kB.
kb() { awk -v n="$1:" '$1 == n { print $2 }' "/proc/$pid/status"; }
at_minute=
while :; do
  now=$(($(date +%s) - start))
  kill -0 "$pid" 2>/dev/null || { cat "$work/stderr.txt" >&2; echo "measure-memory: mirax ended after $now s" >&2; exit 1; }
  rss=$(kb VmRSS) hwm=$(kb VmHWM)
  echo "$now s: VmRSS $rss kB, VmHWM $hwm kB"
  [ -n "$at_minute" ] || [ "$now" -lt 60 ] || at_minute="$rss $hwm"
  [ "$now" -lt "$seconds" ] || break
  sleep 10
done
kill -TERM "$pid"
wait "$pid" || true
pid=
read -r rss1 hwm1 <<<"$at_minute"
awk -v r1="$rss1" -v h1="$hwm1" -v r="$rss" -v h="$hwm" -v s="$now" 'BEGIN {
  printf "after 1 min: VmRSS %.1f MB, VmHWM %.1f MB; after %d s: VmRSS %.1f MB, VmHWM %.1f MB; peak grew %.2f MB\n",
         r1 / 1024, h1 / 1024, s, r / 1024, h / 1024, (h - h1) / 1024 }'
