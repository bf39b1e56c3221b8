#!/usr/bin/env bash
# Builds a content fuzzer (libFuzzer, clang, ASan + UBSan) against the intro
# and the virtual PC and runs it for a bounded time. Not part of the normal
# build or CI (tests/content_fuzz_test.cpp is the short run there).
#   tools/fuzz/run-content-fuzz.sh tracks|text [SECONDS [OUT_DIR]]
# tracks: arbitrary track data played by the sequencer (track_harness.h).
# text:   arbitrary advertisement blocks typed and melted (text_harness.h).
set -euo pipefail
target=${1:?usage: run-content-fuzz.sh tracks|text [SECONDS [OUT_DIR]]}
case $target in tracks | text) ;; *) echo "unknown target: $target" >&2; exit 2 ;; esac
seconds=${2:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${3:-$root/build-fuzz}
mkdir -p "$out/$target-corpus"

# The fuzz target and the seed writer, built by CMake (MIRAX_FUZZ).
bash "$root/tools/fuzz/build-fuzz.sh" "$out" "${target%s}_fuzz" content_seeds > "$out/$target-cmake.log" 2>&1 ||
    { tail -40 "$out/$target-cmake.log"; exit 1; }
bin=$out/cmake/tools/fuzz

# Seed: the shipped data itself.
"$bin/content_seeds" "$target" "$out/$target-corpus"

# Tracks: 1024 frames (128 rows) per input, long enough for tracks of this
# size to loop. Text: every page of a block this size typed and melted.
max_len=512
[ "$target" = text ] && max_len=2048
status=0
"$bin/${target%s}_fuzz" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix="$out/$target-" "$out/$target-corpus" > "$out/$target-fuzz.log" 2>&1 || status=$?
grep -E '^(stat::|Done |==[0-9]+==|SUMMARY|track fuzz:|text fuzz:|artifact_prefix)' "$out/$target-fuzz.log" || true
echo "log: $out/$target-fuzz.log; exit status $status"
exit "$status"
