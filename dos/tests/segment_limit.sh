#!/usr/bin/env bash
# The link must fail, naming the reason, when code, data, BSS and the
# 1024-byte stack no longer fit in one 64 KB segment, and succeed just below.
set -euo pipefail
BUILD_DIR=$(cd "$1" && pwd)
SCRIPT="$(cd "$(dirname "$0")/.." && pwd)/mirax.ld"
START="$BUILD_DIR/dos/start.o"
if [ ! -f "$START" ]; then echo "SKIPPED: the DOS build is not there"; exit 77; fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# link_with_bss BYTES: the start-up code, stand-ins for what it calls and
# shows, and a BSS array of BYTES.
link_with_bss() {
  printf '%s\n' .text '.globl dos_main' 'dos_main: ret' '.section .rodata' '.globl _ZN5mirax11EXIT_SCREENE' \
    '_ZN5mirax11EXIT_SCREENE: .skip 4000' .bss "filler: .skip $1" | as --32 -o "$WORK/filler.o" -
  ld -m elf_i386 -T "$SCRIPT" --oformat binary -o "$WORK/test.exe" "$START" "$WORK/filler.o" \
    >"$WORK/ld.log" 2>&1
}

fail=0
if ! link_with_bss 60000; then echo "FAIL: 60000 bytes of BSS should fit"; cat "$WORK/ld.log"; fail=1; fi
if link_with_bss 61000; then
  echo "FAIL: 61000 bytes of BSS beside 4000 of data and the stack linked"; fail=1
elif ! grep -q "do not fit in one 64 KB segment" "$WORK/ld.log"; then
  echo "FAIL: the link failed for another reason:"; cat "$WORK/ld.log"; fail=1
fi
exit $fail
