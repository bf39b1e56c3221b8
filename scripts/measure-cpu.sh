#!/usr/bin/env bash
# Runs the windowed mirax and DOSBox showing the stamped mirax.exe, one after
# the other, each for SECONDS (default 20) on a fresh private Xvfb with
# SDL's disk audio driver, and prints a table of the CPU time (user +
# system, all threads and processes, and the X server the run needs) and
# peak memory (VmHWM) of each over those seconds, with mirax's share of
# DOSBox's.
#
#   scripts/measure-cpu.sh [SECONDS] [BUILD_DIR]
#
# mirax runs at its default window size with Nuked OPL3 as its sound; DOSBox
# runs at its own defaults (an empty configuration file), which plays the
# intro at 3000 cycles through its own OPL core in a 640x400 window. Each
# must do the work of the run: its disk audio file must grow at real time
# from the second second on (scripts/lib/work_account.sh), or the run fails.
set -euo pipefail
seconds=${1:-20}
build=$(cd "${2:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/built_programs.sh"
source "$root/scripts/lib/work_account.sh"
find_built_programs measure-cpu "$build"
for tool in Xvfb dosbox; do
  command -v "$tool" >/dev/null || { echo "measure-cpu: $tool is missing (apt-get install xvfb dosbox)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
running=
cleanup() {
  [ -z "$running" ] || kill "$running" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; } || true
  rm -rf "$work"
}
trap cleanup EXIT
source "$root/tests/e2e/lib/xvfb.sh"
export SDL_AUDIODRIVER=disk
from_s=1

# peak_mb PID: peak resident MB.
peak_mb() {
  awk '/^VmHWM:/ { printf "%.1f\n", $2 / 1024 }' "/proc/$1/status"
}

# measure NAME DELAY_MS BYTES_PER_S COMMAND...: runs COMMAND for $seconds on
# an X server of its own, with its sound into $work/NAME.raw, then reads its
# account (its X server's included) and ends both.
measure() {
  local name=$1 delay=$2 rate=$3 early late cpu memory share
  shift 3
  # The window tests' private displays (1024x768, room for both windows).
  start_xvfb 241 280
  SDL_DISKAUDIODELAY=$delay SDL_DISKAUDIOFILE="$work/$name.raw" "$@" >"$work/$name.out" 2>"$work/$name.err" &
  running=$!
  sleep "$from_s"
  early=$(file_bytes "$work/$name.raw")
  sleep $((seconds - from_s))
  if ! kill -0 "$running" 2>/dev/null; then
    cat "$work/$name.err" >&2
    echo "measure-cpu: $name ended before $seconds s" >&2
    exit 1
  fi
  late=$(file_bytes "$work/$name.raw")
  # shellcheck disable=SC2046
  cpu=$(cpu_seconds $(process_tree "$running") "$xvfb_pid")
  memory=$(peak_mb "$running")
  # SIGTERM, not SIGINT: a script's background jobs start with SIGINT
  # ignored, and SDL then leaves it so. Both programs end on SIGTERM.
  kill -TERM "$running" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$running" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$running" 2>/dev/null || true
  wait "$running" 2>/dev/null || true
  running=
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
  share=$(sound_share "$name" "$early" "$late" $((seconds - from_s)) "$rate") || exit 1
  eval "${name}_cpu=$cpu ${name}_memory=$memory ${name}_sound=$share"
}

measure mirax "$MIRAX_DISK_DELAY_MS" "$MIRAX_DISK_BYTES_PER_S" "$mirax"

mkdir "$work/c"
cp "$exe" "$work/c/mirax.exe"
(cd "$work/c" && "$hdrstamp" >/dev/null)
: >"$work/empty.conf"
measure dosbox "$DOSBOX_DISK_DELAY_MS" "$DOSBOX_DISK_BYTES_PER_S" \
  dosbox -conf "$work/empty.conf" -c "mount c $work/c" -c "c:" -c "mirax.exe" -c exit

commit=$(git -C "$(dirname "$0")" rev-parse --short HEAD 2>/dev/null || echo unknown)
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit, $seconds s each on its own Xvfb, SDL disk audio, $(nproc) cores"
echo "sound files grew by $mirax_sound (mirax) and $dosbox_sound (DOSBox) of real time after ${from_s} s"
echo
echo "| Program (with its X server) | CPU time | CPU of one core | Peak memory |"
echo "|---|---|---|---|"
for name in mirax dosbox; do
  cpu=${name}_cpu memory=${name}_memory
  label=$name
  [ "$name" = mirax ] && label="mirax (960x720, Nuked OPL3)"
  [ "$name" = dosbox ] && label="DOSBox $(dosbox -version 2>/dev/null | sed -n "s/.*version \([^,]*\),.*/\1/p" | head -n 1) at its defaults"
  awk -v l="$label" -v c="${!cpu}" -v m="${!memory}" -v s="$seconds" \
    'BEGIN { printf "| %s | %.2f s | %.1f%% | %.1f MB |\n", l, c, 100 * c / s, m }'
done
awk -v mc="$mirax_cpu" -v dc="$dosbox_cpu" -v mm="$mirax_memory" -v dm="$dosbox_memory" \
  'BEGIN { printf "| mirax / DOSBox | %.2f | | %.2f |\n", mc / dc, mm / dm }'
