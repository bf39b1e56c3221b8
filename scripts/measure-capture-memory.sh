#!/usr/bin/env bash
# Runs mirax-capture with the arguments given and prints its wall time and
# the peak memory of all its processes together (the capture and every
# ffmpeg it starts): the sum of their resident sizes, sampled every 0.1 s,
# and the largest single process's peak (VmHWM, read as it ends).
#
#   scripts/measure-capture-memory.sh BUILD_DIR ARGS...
#   taskset -c 0,1 scripts/measure-capture-memory.sh build --frames 1000 \
#       --size 7680x4320 --video m.mp4
set -euo pipefail
build=$(cd "${1:?usage: measure-capture-memory.sh BUILD_DIR ARGS...}" && pwd)
shift
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/work_account.sh"
capture=$build/apps/mirax-capture
[ -x "$capture" ] || { echo "measure-capture-memory: $capture has not been built" >&2; exit 1; }

start=$(date +%s.%N)
"$capture" --quiet "$@" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
peak_sum_kib=0
peak_one_kib=0
while kill -0 "$pid" 2>/dev/null; do
  sum=0
  for p in $(process_tree "$pid"); do
    read -r rss hwm < <(awk '/^VmRSS:/ { r = $2 } /^VmHWM:/ { h = $2 } END { print r + 0, h + 0 }' \
      "/proc/$p/status" 2>/dev/null || echo "0 0")
    sum=$((sum + rss))
    [ "$hwm" -gt "$peak_one_kib" ] && peak_one_kib=$hwm
  done
  [ "$sum" -gt "$peak_sum_kib" ] && peak_sum_kib=$sum
  sleep 0.1
done
status=0
wait "$pid" || status=$?
trap - EXIT
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v sum="$peak_sum_kib" -v one="$peak_one_kib" -v st="$status" 'BEGIN {
  printf "status %d, wall %.1f s, peak of all processes %.2f GiB, largest process %.2f GiB\n",
    st, e - s, sum / 1048576, one / 1048576 }'
exit "$status"
