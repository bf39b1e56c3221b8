#!/usr/bin/env bash
# The MZ header that the linker script writes: what DOS needs to load the
# tiny-model image, and the free area hdrstamp writes into.
set -euo pipefail
BUILD_DIR=$1
source "$(dirname "$0")/dosbox.bash"

word() { od -An -tu2 -j "$2" -N 2 "$1" | tr -d ' '; }
fail=0
check() {  # check NAME GOT WANT
  if [ "$2" != "$3" ]; then echo "FAIL: $1 is $2, want $3"; fail=1; fi
}
for exe in "$DOS_EXE" "$DOS_PROBE"; do
  size=$(stat -c %s "$exe")
  check "$exe signature" "$(head -c 2 "$exe")" "MZ"
  check "$exe bytes in last page" "$(word "$exe" 2)" $((size % 512))
  check "$exe pages" "$(word "$exe" 4)" $(((size + 511) / 512))
  check "$exe relocations" "$(word "$exe" 6)" 0
  paragraphs=$(word "$exe" 8)
  [ "$paragraphs" -ge 6 ] || { echo "FAIL: $exe header has $paragraphs paragraphs"; fail=1; }
  check "$exe max allocation" "$(word "$exe" 12)" 65535
  check "$exe SS" "$(word "$exe" 14)" 0
  check "$exe SP" "$(word "$exe" 16)" 0
  check "$exe CS" "$(word "$exe" 22)" 0
  nonzero=$(head -c 81 "$exe" | tail -c 51 | tr -d '\0' | wc -c)
  check "$exe non-zero bytes in 30..80" "$nonzero" 0
  # The load module plus the minimum allocation must hold the whole segment:
  # BSS and stack come after the file's image.
  image=$((size - paragraphs * 16))
  min_bytes=$(( $(word "$exe" 10) * 16 ))
  [ $((image + min_bytes)) -ge $((image + 1024)) ] || { echo "FAIL: $exe minimum allocation below the stack"; fail=1; }
  [ $((image + min_bytes)) -le 65536 ] || { echo "FAIL: $exe segment larger than 64 KB"; fail=1; }
done
exit $fail
