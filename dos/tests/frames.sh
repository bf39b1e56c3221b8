#!/usr/bin/env bash
# The stamped test build in DOSBox ends after frame N and writes the
# mode-13h memory and the DAC; each must equal mirax-capture's frame N, and
# every run must end on the credits screen with return code 0, without the
# stack ever filling its 1024 bytes.
set -euo pipefail
BUILD_DIR=$1
source "$(dirname "$0")/dosbox.bash"
require_dosbox

# 1: the scene and the first frame; 388: the lens window wraps past the
# picture's end; 1020: the first page melting (frames 911..1068).
FRAMES=(1 388 1020)

mkdir "$WORK/c"
cp "$DOS_PROBE" "$WORK/c/mirax.exe"
stamp "$WORK/c"
for n in "${FRAMES[@]}"; do
  run_and_record "MIRAX.EXE $n" "RC$n.TXT"
  printf 'ren FRAME.BIN F%s.BIN\r\nren SCREEN.BIN S%s.BIN\r\nren TIMING.TXT T%s.TXT\r\n' "$n" "$n" "$n"
done > "$WORK/c/RUN.BAT"
"$CAPTURE" --free-memory 100 --exit-screen "$WORK/exit.bin" >/dev/null

status=0
dosbox_run "$WORK/c" 30000 240 || status=$?
[ "$status" -ne 124 ] || { echo "FAIL: DOSBox did not finish"; exit 1; }

fail=0
for n in "${FRAMES[@]}"; do
  grep -q "RC=0" "$WORK/c/RC$n.TXT" 2>/dev/null || { echo "FAIL: frame $n run: no return code 0"; fail=1; continue; }
  "$CAPTURE" --frames "$n" --from "$n" --png "$WORK/png$n" >/dev/null
  png=$(printf '%s/png%s/frame-%06d.png' "$WORK" "$n" "$n")
  if "$DOS_DIFF" "$WORK/c/F$n.BIN" "$png"; then echo "frame $n: equal"; else echo "FAIL: frame $n differs"; fail=1; fi
  head -c 4000 "$WORK/c/S$n.BIN" | cmp - "$WORK/exit.bin" || { echo "FAIL: frame $n run: no ExitScreen"; fail=1; }
  stack=$(tr -d "\r" < "$WORK/c/T$n.TXT" | awk '{ for (i = 1; i < NF; ++i) if ($i == "stack_used_bytes") print $(i + 1) }')
  [ -n "$stack" ] && [ "$stack" -lt 1024 ] || { echo "FAIL: frame $n run: stack used ${stack:-?} of 1024 bytes"; fail=1; }
done
exit $fail
