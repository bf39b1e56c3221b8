#!/usr/bin/env bash
# Builds the stamper's libFuzzer target with clang (ASan + UBSan) and runs
# it for a bounded time. Not part of the normal build or CI.
#   tools/fuzz/run-stamper-fuzz.sh [SECONDS [OUT_DIR]]
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${2:-$root/build-fuzz}
mkdir -p "$out/stamper-corpus"

# The fuzz target, built by CMake (MIRAX_FUZZ).
bash "$root/tools/fuzz/build-fuzz.sh" "$out" stamper_fuzz > "$out/stamper-cmake.log" 2>&1 ||
    { tail -40 "$out/stamper-cmake.log"; exit 1; }

# Seeds: a DOS executable with a 96-byte header, and a PE stub.
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)); }
seed() {  # NAME HEADER_PARAGRAPHS RELOCATIONS TABLE_OFFSET POINTER TAIL
    { printf "MZ$(le16 200)$(le16 1)$(le16 "$3")$(le16 "$2")"; head -c 14 /dev/zero
      printf "$(le16 "$4")"; head -c 34 /dev/zero; printf "$(le16 "$5")\\x00\\x00"; head -c 60 /dev/zero
      printf "$6"; } > "$out/stamper-corpus/$1"
}
seed dos 6 1 96 0 'code'
seed pe 4 0 64 128 'PE\x00\x00'

status=0
"$out/cmake/tools/fuzz/stamper_fuzz" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$out/" \
    "$out/stamper-corpus" > "$out/stamper-fuzz.log" 2>&1 || status=$?
grep -E '^(stat::|Done |==[0-9]+==|SUMMARY|stamper fuzz:|artifact_prefix)' "$out/stamper-fuzz.log" || true
echo "log: $out/stamper-fuzz.log; exit status $status"
exit "$status"
