#!/usr/bin/env bash
# The test build's frame timing agrees with its overrun count. One frame is
# stretched (its keyboard read held back) so that it ends well short of the
# next retrace's end, just past it (the way from the keyboard read back into
# the wait takes it there) and well past it. A frame that overruns must show
# a work of more than one period (17025 timer ticks), and one that keeps its
# retrace no more: the work is timed up to the wait's first status read, the
# read that decides whether the next retrace is caught.
set -euo pipefail
BUILD_DIR=$1
source "$(dirname "$0")/dosbox.bash"
require_dosbox

PERIOD=17025
FRAMES=40
STRETCHED=20
# Where the stretched frame's keyboard read is let through, and whether the
# frame overruns: 300 ticks short of a period, 30 short (the way back into
# the wait takes it past the next retrace) and 200 past.
CASES=(
  "SHORT|16725|0"
  "EDGE|16995|1"
  "LATE|17225|1"
)

mkdir "$WORK/c"
cp "$DOS_PROBE" "$WORK/c/mirax.exe"
stamp "$WORK/c"
for entry in "${CASES[@]}"; do
  IFS='|' read -r name ticks _ <<<"$entry"
  run_and_record "MIRAX.EXE $FRAMES $STRETCHED $ticks" "RC$name.TXT"
  printf 'ren TIMING.TXT T%s.TXT\r\n' "$name"
done > "$WORK/c/RUN.BAT"
status=0
dosbox_run "$WORK/c" 3000 60 || status=$?
[ "$status" -ne 124 ] || { echo "FAIL: DOSBox did not finish"; exit 1; }

failures=0
for entry in "${CASES[@]}"; do
  IFS='|' read -r name ticks overruns <<<"$entry"
  timing=$(tr -d '\r' < "$WORK/c/T$name.TXT" 2>/dev/null || echo "")
  field() { timing_field "$timing" "$1"; }
  got=$(field overruns)
  work=$(field max_work_ticks)
  echo "$name (keyboard read at $ticks ticks): $timing"
  if [ -z "$got" ] || [ "$(field frames)" != "$FRAMES" ]; then
    echo "FAIL: $name: the run did not finish"; failures=$((failures + 1)); continue
  fi
  [ "$got" = "$overruns" ] || { echo "FAIL: $name: $got overruns, want $overruns"; failures=$((failures + 1)); }
  [ "$(field max_work_frame)" = "$STRETCHED" ] || { echo "FAIL: $name: the heaviest frame is not the stretched one"; failures=$((failures + 1)); }
  if [ "$got" -gt 0 ] && [ "$work" -le "$PERIOD" ]; then
    echo "FAIL: $name: a frame overran, yet its work is $work of $PERIOD ticks"; failures=$((failures + 1))
  elif [ "$got" -eq 0 ] && [ "$work" -gt "$PERIOD" ]; then
    echo "FAIL: $name: no frame overran, yet one took $work of $PERIOD ticks"; failures=$((failures + 1))
  fi
done
exit $((failures > 0))
