#!/usr/bin/env bash
# mirax-capture under a memory limit: a failed allocation or thread start,
# in the main thread, a stretch's encoder thread or ffmpeg, is an error like
# any other: status 1, no "terminate called", nothing left beside the
# target, in one piece and in stretches.
#
# A sanitizer's shadow memory cannot start under `ulimit -v`, and its
# allocator ends the process itself when `new` fails, so for a sanitizer
# build this test first builds a plain mirax-capture of the same sources.
#
# Usage: capture_memory_limit.sh BUILD_DIR
set -u
build=$(cd "${1:?usage: capture_memory_limit.sh BUILD_DIR}" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
capture=$build/apps/mirax-capture
[ -x "$capture" ] || { echo "FAIL: $capture has not been built"; exit 1; }
command -v ffmpeg > /dev/null || { echo "SKIP: ffmpeg is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if grep -q '^MIRAX_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2> /dev/null; then
    generator=()
    command -v ninja > /dev/null && generator=(-G Ninja)
    cmake "${generator[@]}" -S "$source_dir" -B "$work/plain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=OFF -DMIRAX_TESTS=OFF -DMIRAX_BENCHMARKS=OFF \
        -DMIRAX_PORTABILITY_CHECK=OFF > "$work/build.log" 2>&1 &&
        cmake --build "$work/plain" --target mirax-capture -j"$(nproc)" >> "$work/build.log" 2>&1 ||
        { tail -20 "$work/build.log"; echo "FAIL: the plain mirax-capture did not build"; exit 1; }
    capture=$work/plain/apps/mirax-capture
fi

for limit_kib in 20000 25000 30000; do
    for jobs in 1 2 3; do
        d=$work/memory-$limit_kib-$jobs
        mkdir "$d"
        (cd "$d" && ulimit -v "$limit_kib" && exec "$capture" --quiet --frames 3000 --video-jobs "$jobs" --video x.mp4 \
            2> "$work/err")
        rc=$?
        [ "$rc" -eq 1 ] || fail "ulimit -v $limit_kib, --video-jobs $jobs: status $rc, expected 1 ($(head -c 300 "$work/err"))"
        grep -q "terminate called" "$work/err" && fail "ulimit -v $limit_kib, --video-jobs $jobs: $(cat "$work/err")"
        [ -z "$(ls -A "$d")" ] || fail "ulimit -v $limit_kib, --video-jobs $jobs: left $(ls -A "$d")"
    done
done

[ "$failures" -eq 0 ] || exit 1
echo "memory limits: all held"
