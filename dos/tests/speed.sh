#!/usr/bin/env bash
# The stamped test build at DOSBox's default speed for a real-mode program,
# `core=normal` with `cycles=fixed 3000`, must keep every frame of frames
# 1..1030 within one refresh period (the test build times every retrace with
# the 8253 and counts the periods longer than one and a half frames).
#
# The stretch holds the first page's melt (frames 911..1068) and with it
# frame 1025, one of the heaviest frames of the whole pass: the lens, the
# melt band over rows 99..104 where the first page's text is densest, and a
# music row (every 8th frame from frame 1) with its register writes, all in
# one frame. Over a whole pass its work comes within a few per cent of the
# heaviest frame, 1921, which is the same mix on the second page; a whole
# pass would take 105 seconds, as DOSBox runs the program in real time.
set -euo pipefail
BUILD_DIR=$1
source "$(dirname "$0")/dosbox.bash"
require_dosbox

FRAMES=1030
CYCLES=3000  # what DOSBox gives a real-mode program by default (cycles=auto)
mkdir "$WORK/c"
cp "$DOS_PROBE" "$WORK/c/mirax.exe"
stamp "$WORK/c"
run_and_record "MIRAX.EXE $FRAMES" RC.TXT > "$WORK/c/RUN.BAT"
status=0
dosbox_run "$WORK/c" "$CYCLES" $((FRAMES / 20 + 60)) || status=$?
[ "$status" -ne 124 ] || { echo "FAIL: DOSBox did not finish"; exit 1; }
grep -q "RC=0" "$WORK/c/RC.TXT" 2>/dev/null || { echo "FAIL: no return code 0"; exit 1; }
timing=$(tr -d '\r' < "$WORK/c/TIMING.TXT")
echo "at cycles=fixed $CYCLES: $timing"
field() { timing_field "$timing" "$1"; }
[ "$(field frames)" = "$FRAMES" ] || { echo "FAIL: $(field frames) of $FRAMES frames ran"; exit 1; }
[ "$(field overruns)" = "0" ] || { echo "FAIL: $(field overruns) frames overran their refresh period"; exit 1; }
echo "no frame overran; the longest frame's work took $(field max_work_ticks) of 17025 timer ticks (frame $(field max_work_frame))"
