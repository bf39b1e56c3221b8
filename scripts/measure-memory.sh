#!/usr/bin/env bash
# Runs the windowed mirax under a private Xvfb for SECONDS (default 3600)
# with SDL's disk audio driver writing to /dev/null, samples its resident
# memory (VmRSS), its peak (VmHWM), its anonymous resident memory
# (RssAnon: what it allocated and touched, which the kernel cannot drop
# without swap, where it drops file pages of a busy machine) and its data
# size (VmData) every 10 s, and prints the figures after the first minute
# and at the end: the window's memory must stay flat however long it runs.
#
#   scripts/measure-memory.sh [SECONDS] [BUILD_DIR]
set -euo pipefail
seconds=${1:-3600}
build=${2:-build}
mirax=$build/apps/mirax
[ -x "$mirax" ] || { echo "measure-memory: $mirax not built" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "measure-memory: Xvfb is missing (apt-get install xvfb)" >&2; exit 1; }
[ "$seconds" -ge 70 ] || { echo "measure-memory: at least 70 s" >&2; exit 1; }

source "$(dirname "$0")/lib/started_processes.sh"
begin_work
source "$(dirname "$0")/../tests/e2e/lib/xvfb.sh"
start_xvfb 361 380
servers+=("$xvfb_pid")

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$mirax" >/dev/null 2>"$work/stderr.txt" &
pid=$!
pids+=("$pid")
start=$(date +%s)
# kb NAME: a line of the program's status, in kB.
kb() { awk -v n="$1:" '$1 == n { print $2 }' "/proc/$pid/status"; }
at_minute=
while :; do
  now=$(($(date +%s) - start))
  kill -0 "$pid" 2>/dev/null || { cat "$work/stderr.txt" >&2; echo "measure-memory: mirax ended after $now s" >&2; exit 1; }
  rss=$(kb VmRSS) hwm=$(kb VmHWM) anon=$(kb RssAnon) data=$(kb VmData)
  echo "$now s: VmRSS $rss kB, VmHWM $hwm kB, RssAnon $anon kB, VmData $data kB"
  [ -n "$at_minute" ] || [ "$now" -lt 60 ] || at_minute="$rss $hwm $anon $data"
  [ "$now" -lt "$seconds" ] || break
  sleep 10
done
kill -TERM "$pid"
wait "$pid" || true
read -r rss1 hwm1 anon1 data1 <<<"$at_minute"
awk -v r1="$rss1" -v h1="$hwm1" -v a1="$anon1" -v d1="$data1" -v r="$rss" -v h="$hwm" -v a="$anon" -v d="$data" \
    -v s="$now" 'BEGIN {
  printf "after 1 min: VmRSS %.2f MB, VmHWM %.2f MB, RssAnon %.2f MB, VmData %.2f MB\n", r1 / 1024, h1 / 1024, a1 / 1024, d1 / 1024
  printf "after %d s: VmRSS %.2f MB, VmHWM %.2f MB, RssAnon %.2f MB, VmData %.2f MB\n", s, r / 1024, h / 1024, a / 1024, d / 1024
  printf "grew: VmHWM %.2f MB, RssAnon %.2f MB, VmData %.2f MB\n", (h - h1) / 1024, (a - a1) / 1024, (d - d1) / 1024 }'
