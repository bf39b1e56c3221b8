#!/usr/bin/env bash
# Without the stamp DOS hands mirax.exe all free memory, the ShadowFrame
# request fails, and the program must leave exactly the credits screen with
# the cursor at row 22, column 0, and return 0 at once: the program itself
# (its screen read by screen.com right after it), the test build, and the
# start-up code's own copy of that exit, taken on an 8086 or 286.
set -euo pipefail
BUILD_DIR=$1
source "$(dirname "$0")/dosbox.bash"
require_dosbox

mkdir "$WORK/c"
cp "$DOS_EXE" "$WORK/c/mirax.exe"
cp "$BUILD_DIR/dos/screen.com" "$WORK/c/screen.com"
cp "$DOS_PROBE" "$WORK/c/probe.exe"
cp "$BUILD_DIR/dos/mirax-oldcpu.exe" "$WORK/c/oldcpu.exe"
stamp_dir="$WORK/stamped" && mkdir "$stamp_dir" && cp "$WORK/c/oldcpu.exe" "$stamp_dir/mirax.exe"
stamp "$stamp_dir" && cp "$stamp_dir/mirax.exe" "$WORK/c/oldcpu.exe"  # memory would not save it
{
  printf '@echo off\r\n'
  run_and_record "OLDCPU.EXE" RC3.TXT
  printf 'ren SCREEN.BIN OLDCPU.BIN\r\n'
  printf 'cls\r\n'
  run_and_record "MIRAX.EXE" RC1.TXT
  printf 'SCREEN.COM\r\nren SCREEN.BIN MIRAX.BIN\r\n'
  run_and_record "PROBE.EXE 5" RC2.TXT
} > "$WORK/c/RUN.BAT"
status=0
dosbox_run "$WORK/c" 20000 30 || status=$?
if [ "$status" -eq 124 ]; then echo "FAIL: the unstamped program did not end"; exit 1; fi

fail=0
for rc in RC1.TXT RC2.TXT RC3.TXT; do
  grep -q "RC=0" "$WORK/c/$rc" 2>/dev/null || { echo "FAIL: $rc: $(cat "$WORK/c/$rc" 2>/dev/null || echo missing)"; fail=1; }
done
[ ! -e "$WORK/c/FRAME.BIN" ] || { echo "FAIL: the unstamped test build ran frames"; fail=1; }
grep -q "^frames 0 " "$WORK/c/TIMING.TXT" || { echo "FAIL: frames ran: $(cat "$WORK/c/TIMING.TXT")"; fail=1; }

"$CAPTURE" --free-memory 100 --exit-screen "$WORK/expected.bin" >/dev/null
for screen in MIRAX.BIN SCREEN.BIN OLDCPU.BIN; do
  head -c 4000 "$WORK/c/$screen" > "$WORK/screen.bin"
  cmp "$WORK/screen.bin" "$WORK/expected.bin" || { echo "FAIL: $screen differs from the ExitScreen"; fail=1; }
  cursor=$(tail -c 2 "$WORK/c/$screen" | od -An -tu1 | tr -s ' ')
  [ "$cursor" = " 0 22" ] || { echo "FAIL: $screen: cursor (column row) is$cursor, want 0 22"; fail=1; }
done
exit $fail
