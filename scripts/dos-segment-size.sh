#!/usr/bin/env bash
# Prints the size of mirax.exe (or of PROGRAM, e.g. hdrstamp.exe) and how its
# 64 KB segment is used, from the linker map written beside it.
#   bash scripts/dos-segment-size.sh BUILD_DIR [PROGRAM]
set -euo pipefail
exe="$1/dos/${2:-mirax.exe}"
map="$exe.map"
sym() { printf "%d" "$(awk -v s="$1" '$2 == s && $1 ~ /^0x/ { print $1; exit }' "$map")"; }
text=$(sym __text_end) rodata=$(sym __rodata_end) image=$(sym __image_end)
bss=$(sym __bss_start) stack_bottom=$(sym __stack_bottom) top=$(sym __stack_top)
echo "$(basename "$exe"): $(stat -c %s "$exe") bytes (96-byte header + $image-byte image)"
echo "segment: code $text, constant data $((rodata - text)), data $((image - rodata)),"\
     "BSS $((stack_bottom - bss)), stack $((top - stack_bottom)) bytes;"\
     "$top of 65536 bytes used, $((65536 - top)) free"
