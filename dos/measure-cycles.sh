#!/usr/bin/env bash
# Finds the lowest fixed DOSBox `cycles` setting at which the stamped intro
# keeps its full frame rate: no frame in the first FRAMES frames overruns
# one refresh period (the test build times every retrace with the 8253).
#   bash dos/measure-cycles.sh BUILD_DIR [FRAMES] [STEP] [LOW] [HIGH]
# Runs a grid of settings from LOW to HIGH in parallel DOSBox instances and
# narrows it around the boundary until the grid step is at most STEP cycles.
set -euo pipefail
BUILD_DIR=$1
FRAMES=${2:-7339}
STEP=${3:-250}
LOW=${4:-5000}
HIGH=${5:-60000}
source "$(dirname "$0")/tests/dosbox.bash"
require_dosbox

# trial CYCLES: prints "CYCLES OVERRUNS MAX_WORK_TICKS"
trial() {
  local dir="$WORK/run$1"
  mkdir -p "$dir"
  cp "$DOS_PROBE" "$dir/mirax.exe"
  stamp "$dir"
  printf 'MIRAX.EXE %s\r\n' "$FRAMES" > "$dir/RUN.BAT"
  dosbox_run "$dir" "$1" $((FRAMES / 20 + 120)) || true
  local t
  t=$(cat "$dir/TIMING.TXT" 2>/dev/null || echo "")
  set -- "$1" $t
  if [ "${3:-}" = "$FRAMES" ]; then echo "$1 $5 ${9}"; else echo "$1 unfinished 0"; fi
}

low=$LOW high=$HIGH
while :; do
  step=$(( (high - low) / 12 ))
  [ "$step" -ge 1 ] || step=1
  values=()
  for ((c = low; c < high; c += step)); do values+=("$c"); done
  values+=("$high")
  results=$(for c in "${values[@]}"; do trial "$c" & done; wait)
  echo "$results" | sort -n | sed "s/^/  cycles /"
  best=$(echo "$results" | sort -n | awk '$2 == "0" { print $1; exit }')
  [ -n "$best" ] || { echo "no setting up to $high keeps the frame rate" >&2; exit 1; }
  below=$(echo "$results" | sort -n | awk -v b="$best" '$1 < b { c = $1 } END { print c }')
  if [ -z "$below" ] || [ "$step" -le "$STEP" ]; then break; fi
  low=$below high=$best
done
echo "lowest fixed cycles keeping the full frame rate over $FRAMES frames: $best (grid step $step)"
echo "$results" | sort -n | awk -v b="$best" '$1 == b { printf "longest frame work at that setting: %d of %d timer ticks per frame\n", $3, 17025 }'
