#!/usr/bin/env bash
# Finds the lowest fixed DOSBox `cycles` setting at which the stamped intro
# keeps its full frame rate: no frame in the first FRAMES frames overruns
# one refresh period (the test build times every retrace with the 8253).
#   bash scripts/measure-dos-cycles.sh BUILD_DIR [FRAMES] [STEP] [LOW] [HIGH]
#   bash scripts/measure-dos-cycles.sh BUILD_DIR [FRAMES] [STEP] auto
# (the second: one run with DOSBox's own processor settings, core=auto and
# cycles=auto, as a user has them).
# Each round runs JOBS settings at once (environment MIRAX_DOSBOX_JOBS,
# default 4: DOSBox runs in real time, one core each) and narrows the range
# to the gap between the highest failing and the lowest passing setting,
# until that gap is at most STEP cycles.
set -euo pipefail
BUILD_DIR=$1
FRAMES=${2:-7339}
STEP=${3:-25}
LOW=${4:-1000}
HIGH=${5:-3000}
JOBS=${MIRAX_DOSBOX_JOBS:-4}
source "$(dirname "$0")/../dos/tests/dosbox.bash"
require_dosbox

# trial CYCLES: prints "CYCLES OVERRUNS MAX_WORK_TICKS MAX_WORK_FRAME"
trial() {
  local dir="$WORK/run$1"
  mkdir -p "$dir"
  cp "$DOS_PROBE" "$dir/mirax.exe"
  stamp "$dir"
  printf 'MIRAX.EXE %s\r\n' "$FRAMES" > "$dir/RUN.BAT"
  dosbox_run "$dir" "$1" $((FRAMES / 20 + 120)) || true
  local t
  t=$(tr -d '\r' < "$dir/TIMING.TXT" 2>/dev/null || echo "")
  field() { timing_field "$t" "$1"; }
  if [ "$(field frames)" = "$FRAMES" ]; then
    echo "$1 $(field overruns) $(field max_work_ticks) $(field max_work_frame)"
  else
    echo "$1 unfinished 0 0"
  fi
}

# run_round VALUE...: the trials, JOBS at a time, sorted by setting.
run_round() {
  local out=() pids=() v
  for v in "$@"; do
    trial "$v" > "$WORK/result$v" &
    pids+=($!)
    if [ "${#pids[@]}" -ge "$JOBS" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  done
  for v in "${pids[@]}"; do wait "$v"; done
  for v in "$@"; do out+=("$(cat "$WORK/result$v")"); done
  printf '%s\n' "${out[@]}" | sort -n
}

if [ "$LOW" = auto ]; then
  result=$(trial auto)
  echo "  cycles $result"
  set -- $result
  [ "$2" = 0 ] || { echo "with DOSBox's own settings $2 frames overran" >&2; exit 1; }
  echo "with DOSBox's own settings no frame of $FRAMES overran; the longest frame's work took $3 of 17025 timer ticks, in frame $4"
  exit 0
fi

all=""
values=()
for ((k = 0; k < JOBS; ++k)); do values+=($((LOW + (HIGH - LOW) * k / (JOBS - 1 > 0 ? JOBS - 1 : 1)))); done
while :; do
  results=$(run_round $(printf '%s\n' "${values[@]}" | sort -nu))
  echo "$results" | sed "s/^/  cycles /"
  all=$(printf '%s\n%s\n' "$all" "$results" | sed '/^$/d' | sort -n)
  best=$(echo "$all" | awk '$2 == "0" { print $1; exit }')
  [ -n "$best" ] || { echo "no setting up to $HIGH keeps the frame rate" >&2; exit 1; }
  below=$(echo "$all" | awk -v b="$best" '$1 < b { c = $1 } END { print c }')
  if [ -z "$below" ]; then echo "the frame rate holds at the lowest setting tried, $best"; break; fi
  gap=$((best - below))
  [ "$gap" -gt "$STEP" ] || break
  values=()
  for ((k = 1; k <= JOBS; ++k)); do
    v=$((below + gap * k / (JOBS + 1)))
    [ "$v" -gt "$below" ] && [ "$v" -lt "$best" ] && values+=("$v")
  done
  [ "${#values[@]}" -gt 0 ] || break
done
echo "lowest fixed cycles keeping the full frame rate over $FRAMES frames: $best (the next setting tried below it: ${below:-none})"
echo "$all" | awk -v b="$best" '$1 == b { printf "longest frame work at that setting: %d of %d timer ticks per frame, in frame %d\n", $3, 17025, $4 }'
