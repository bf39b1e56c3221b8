#!/usr/bin/env bash
# Runs the built mirax-capture over one whole lens cycle, 36180 frames, in
# which the text and the tune loop several times. In the sanitizer build
# (MIRAX_SANITIZE=ON, the CI's test build) any ASan or UBSan finding aborts
# the program, so status 0 and a clean standard error mean none was found.
set -u
build_dir=${1:?usage: sanitizer_cycle.sh BUILD_DIR}
capture=$(cd "$build_dir" && pwd)/apps/mirax-capture
[ -x "$capture" ] || { echo "mirax-capture not built: $capture"; exit 1; }
grep -q '^MIRAX_SANITIZE:BOOL=ON' "$build_dir/CMakeCache.txt" ||
    echo "note: $build_dir is not a sanitizer build; running the cycle unchecked"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
start=$(date +%s%N)
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$capture" --frames 36180 --exit-screen "$work/exit.txt" > "$work/out" 2> "$work/err"
rc=$?
end=$(date +%s%N)
echo "36180 frames in $(((end - start) / 1000000)) ms, status $rc"
if [ "$rc" -ne 0 ] || [ -s "$work/err" ] || [ ! -s "$work/exit.txt" ]; then
    echo "FAIL: status $rc, exit screen $( [ -s "$work/exit.txt" ] && echo written || echo missing)"
    head -c 4000 "$work/err"
    exit 1
fi
echo PASS
