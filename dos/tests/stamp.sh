#!/usr/bin/env bash
# hdrstamp accepts our mirax.exe and changes nothing but the allocation
# record (bytes 10..13) and the signature (30..80).
set -euo pipefail
BUILD_DIR=$1
source "$(dirname "$0")/dosbox.bash"
if [ -z "$HDRSTAMP" ]; then
  echo "SKIPPED: hdrstamp is not built"
  exit 77
fi

cp "$DOS_EXE" "$WORK/mirax.exe"
out=$(cd "$WORK" && "$HDRSTAMP")
fail=0
[ "$out" = "Modification complete" ] || { echo "FAIL: hdrstamp said: $out"; fail=1; }
offsets=$(cmp -l "$DOS_EXE" "$WORK/mirax.exe" | awk '{ print $1 - 1 }' || true)
[ -n "$offsets" ] || { echo "FAIL: hdrstamp changed nothing"; fail=1; }
for o in $offsets; do
  if ! { [ "$o" -ge 10 ] && [ "$o" -le 13 ]; } && ! { [ "$o" -ge 30 ] && [ "$o" -le 80 ]; }; then
    echo "FAIL: byte $o changed"; fail=1
  fi
done
[ "$(stat -c %s "$WORK/mirax.exe")" = "$(stat -c %s "$DOS_EXE")" ] || { echo "FAIL: length changed"; fail=1; }
exit $fail
