#!/usr/bin/env bash
# Hunts for tests that pass or fail with the machine rather than the code:
# runs the built suite the ways real machines differ, and says at the end
# which test failed in which way of running.
#
#   random  the whole suite in random order at -j JOBS
#   busy    the same, with BUSY loops of the shell's busy-wait beside it
#   small   the whole suite pinned to two cores (taskset -c 0,1) at -j2
#   repeat  the tests of the label web (repeat-web alone), and the
#           end-to-end window, video and fault tests (repeat-e2e alone),
#           each run until it fails, at most COUNT times
#
# Usage: scripts/check-steady.sh [--modes random,busy,small,repeat] [-j JOBS]
#          [--busy BUSY] [--count COUNT] [--log-dir DIR] BUILD_DIR
# JOBS and BUSY default to the number of cores, COUNT to 10, DIR to
# BUILD_DIR/steady (one ctest log a mode, NAME.log). Exit status 0 when
# every mode was green, 1 when a test failed, 2 on a usage error.
set -uo pipefail

usage() {
  sed -n '/^# Usage:/,/^# every mode/s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

modes=random,busy,small,repeat
jobs=$(nproc)
busy=$(nproc)
count=10
log_dir=""
build=""
while [ $# -gt 0 ]; do
  case $1 in
    --modes) modes=${2:?}; shift 2 ;;
    -j) jobs=${2:?}; shift 2 ;;
    --busy) busy=${2:?}; shift 2 ;;
    --count) count=${2:?}; shift 2 ;;
    --log-dir) log_dir=${2:?}; shift 2 ;;
    -h|--help) usage ;;
    -*) echo "check-steady: unknown option $1" >&2; usage ;;
    *) [ -z "$build" ] || usage; build=$1; shift ;;
  esac
done
[ -n "$build" ] || usage
for n in "$jobs" "$busy" "$count"; do
  [[ $n =~ ^[1-9][0-9]*$ ]] || { echo "check-steady: '$n' is not a whole number from 1 up" >&2; exit 2; }
done
[ -f "$build/CTestTestfile.cmake" ] || { echo "check-steady: $build is not a configured build directory" >&2; exit 2; }
build=$(cd "$build" && pwd)
log_dir=${log_dir:-$build/steady}
mkdir -p "$log_dir" || exit 2
IFS=, read -r -a chosen <<<"$modes"
for mode in "${chosen[@]}"; do
  case $mode in
    random|busy|small|repeat|repeat-web|repeat-e2e) ;;
    *) echo "check-steady: unknown mode '$mode' (random, busy, small, repeat, repeat-web, repeat-e2e)" >&2; exit 2 ;;
  esac
done
if [[ ,$modes, == *,small,* ]]; then
  command -v taskset >/dev/null || { echo "check-steady: the small mode needs taskset (package util-linux)" >&2; exit 2; }
fi

# The end-to-end tests of the window player, the video and the faults.
repeat_e2e='^e2e\.(mirax_window|mirax_faults|mirax_backlog|capture_faults|capture_memory_limit|video_export)$'

# The busy loops of the busy mode, ended by their PIDs on any exit.
busy_pids=()
stop_busy() {
  [ ${#busy_pids[@]} -eq 0 ] && return
  kill "${busy_pids[@]}" 2>/dev/null
  wait "${busy_pids[@]}" 2>/dev/null
  busy_pids=()
}
trap stop_busy EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

flipped=()   # "mode: test (how)"
timings=()   # "mode  seconds  result"
skipped=()   # "mode: test"

# run_ctest NAME [PREFIX...] -- CTEST_ARGS...: one ctest run into
# $log_dir/NAME.log; its failures and skips are noted under NAME.
run_ctest() {
  local name=$1 prefix=() log=$log_dir/$1.log start status failures
  shift
  while [ "$1" != -- ]; do prefix+=("$1"); shift; done
  shift
  echo "check-steady: $name: ${prefix[*]}${prefix:+ }ctest $* (log: $log)"
  start=$(date +%s)
  "${prefix[@]}" ctest --test-dir "$build" --output-on-failure "$@" >"$log" 2>&1
  status=$?
  timings+=("$(printf '%-12s %5d s  %s' "$name" $(($(date +%s) - start)) "$([ $status = 0 ] && echo green || echo red)")")
  # ctest's closing list: "<TAB>229 - e2e.video_export (Failed)".
  failures=$(awk '/^The following tests FAILED:/ { list = 1; next } list && /^\t/ { sub(/^\t *[0-9]+ - /, ""); print }' "$log")
  while IFS= read -r line; do [ -n "$line" ] && flipped+=("$name: $line"); done <<<"$failures"
  while IFS= read -r line; do [ -n "$line" ] && skipped+=("$name: $line"); done < <(
    sed -n 's/.*Test *#[0-9]*: \([^ ]*\) .*\*\*\*Skipped.*/\1/p' "$log" | sort -u)
  if [ $status != 0 ] && [ -z "$failures" ]; then
    flipped+=("$name: ctest itself failed (status $status): $(tail -1 "$log")")
  fi
}

for mode in "${chosen[@]}"; do
  case $mode in
    random) run_ctest random -- --schedule-random -j "$jobs" ;;
    busy)
      for _ in $(seq "$busy"); do
        ( while :; do :; done ) &
        busy_pids+=($!)
      done
      run_ctest busy -- --schedule-random -j "$jobs"
      stop_busy ;;
    small) run_ctest small taskset -c 0,1 -- -j2 ;;
    repeat|repeat-web|repeat-e2e)
      [ "$mode" = repeat-e2e ] || run_ctest repeat-web -- -L web --repeat until-fail:"$count" -j "$jobs"
      [ "$mode" = repeat-web ] || run_ctest repeat-e2e -- -R "$repeat_e2e" --repeat until-fail:"$count" -j "$jobs" ;;
  esac
done

echo
echo "check-steady: time and result of each run"
printf '  %s\n' "${timings[@]}"
if [ ${#skipped[@]} -gt 0 ]; then
  echo "check-steady: skipped (each says why in its log)"
  printf '  %s\n' "${skipped[@]}"
fi
if [ ${#flipped[@]} -gt 0 ]; then
  echo "check-steady: FAILED (run: test (how))"
  printf '  %s\n' "${flipped[@]}"
  # Each test once, with the runs that failed it.
  echo "check-steady: tests that failed, and in which runs"
  printf '%s\n' "${flipped[@]}" | sed -n 's/^\([^:]*\): \([^ ]*\) (.*/\2 \1/p' |
    awk '{ runs[$1] = runs[$1] (runs[$1] ? ", " : "") $2 } END { for (t in runs) print "  " t ": " runs[t] }' | sort
  exit 1
fi
echo "check-steady: no test failed"
