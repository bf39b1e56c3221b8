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
lib=$out/intro-clang
mkdir -p "$out/$target-corpus"

# The intro, its generated data and the virtual PC, with the same sanitizers
# as the fuzz target. Coverage for the fuzzer comes from the intro's code
# alone: the virtual PC's memory and ports are the test bench, and their
# comparisons would only slow every input down.
printf 'src:%s/pc/*\nsrc:%s/tools/*\n' "$root" "$root" > "$out/coverage-ignore.txt"
cmake -S "$root" -B "$lib" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMIRAX_SANITIZE=ON -DMIRAX_TESTS=OFF -DMIRAX_BENCHMARKS=OFF -DMIRAX_PORTABILITY_CHECK=OFF \
    "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -fsanitize-coverage-ignorelist=$out/coverage-ignore.txt" \
    > "$out/$target-cmake.log" 2>&1 ||
    { cat "$out/$target-cmake.log"; exit 1; }
cmake --build "$lib" --target mirax_pc -j"$(nproc)" >> "$out/$target-cmake.log" 2>&1 ||
    { tail -40 "$out/$target-cmake.log"; exit 1; }

clang++ -std=c++20 -O1 -g -Wall -Wextra -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -fsanitize-coverage-ignorelist="$out/coverage-ignore.txt" \
    -I"$root" -I"$lib/generated" "$root/tools/fuzz/${target%s}_fuzz.cpp" \
    "$lib/pc/libmirax_pc.a" "$lib/libmirax_intro.a" -o "$out/${target}_fuzz"

# Seed: the shipped data itself.
clang++ -std=c++20 -O1 -fsanitize=address,undefined -I"$root" -I"$lib/generated" \
    "$root/tools/fuzz/content_seeds.cpp" "$lib/libmirax_intro.a" -o "$out/content_seeds"
"$out/content_seeds" "$target" "$out/$target-corpus"

# Tracks: 1024 frames (128 rows) per input, long enough for tracks of this
# size to loop. Text: every page of a block this size typed and melted.
max_len=512
[ "$target" = text ] && max_len=2048
status=0
"$out/${target}_fuzz" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix="$out/$target-" "$out/$target-corpus" > "$out/$target-fuzz.log" 2>&1 || status=$?
grep -E '^(stat::|Done |==[0-9]+==|SUMMARY|track fuzz:|text fuzz:|artifact_prefix)' "$out/$target-fuzz.log" || true
echo "log: $out/$target-fuzz.log; exit status $status"
exit "$status"
