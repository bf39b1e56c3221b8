#!/usr/bin/env bash
# Runs the windowed mirax and DOSBox showing the stamped mirax.exe, one after
# the other, each for SECONDS (default 20) in the same private Xvfb with
# SDL's disk audio driver, and prints a table of the CPU time (user +
# system, all threads) and peak memory (VmHWM) of each process over those
# seconds, with mirax's share of DOSBox's.
#
#   scripts/measure-cpu.sh [SECONDS] [BUILD_DIR]
#
# mirax runs at its default window size with Nuked OPL3 as its sound; DOSBox
# runs at its own defaults (an empty configuration file), which plays the
# intro at 3000 cycles through its own OPL core in a 640x400 window.
set -euo pipefail
seconds=${1:-20}
build=$(cd "${2:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/built_programs.sh"
find_built_programs measure-cpu "$build"
for tool in Xvfb dosbox; do
  command -v "$tool" >/dev/null || { echo "measure-cpu: $tool is missing (apt-get install xvfb dosbox)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
running=
cleanup() {
  [ -z "$running" ] || kill "$running" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# The window tests' private Xvfb (1024x768, room for both windows).
source "$root/tests/e2e/lib/xvfb.sh"
start_xvfb 241 280
export SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=23

ticks=$(getconf CLK_TCK)
# cpu_and_memory PID: CPU seconds so far (all threads) and peak resident MB.
cpu_and_memory() {
  local stat
  stat=$(sed 's/.*) //' "/proc/$1/stat")
  # After the command name: field 12 is utime, 13 stime (in clock ticks).
  awk -v t="$ticks" '{ printf "%.2f", ($12 + $13) / t }' <<<"$stat"
  printf ' '
  awk '/^VmHWM:/ { printf "%.1f\n", $2 / 1024 }' "/proc/$1/status"
}

# measure NAME COMMAND...: runs COMMAND for $seconds, then reads its account
# and ends it.
measure() {
  local name=$1
  shift
  "$@" >"$work/$name.out" 2>"$work/$name.err" &
  running=$!
  sleep "$seconds"
  if ! kill -0 "$running" 2>/dev/null; then
    cat "$work/$name.err" >&2
    echo "measure-cpu: $name ended before $seconds s" >&2
    exit 1
  fi
  read -r cpu memory < <(cpu_and_memory "$running")
  # SIGTERM, not SIGINT: a script's background jobs start with SIGINT
  # ignored, and SDL then leaves it so. Both programs end on SIGTERM.
  kill -TERM "$running" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$running" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$running" 2>/dev/null || true
  wait "$running" 2>/dev/null || true
  running=
  eval "${name}_cpu=$cpu ${name}_memory=$memory"
}

SDL_DISKAUDIOFILE="$work/mirax.raw" measure mirax "$mirax"

mkdir "$work/c"
cp "$exe" "$work/c/mirax.exe"
(cd "$work/c" && "$hdrstamp" >/dev/null)
: >"$work/empty.conf"
SDL_DISKAUDIOFILE="$work/dosbox.raw" measure dosbox \
  dosbox -conf "$work/empty.conf" -c "mount c $work/c" -c "c:" -c "mirax.exe" -c exit

commit=$(git -C "$(dirname "$0")" rev-parse --short HEAD 2>/dev/null || echo unknown)
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit, $seconds s each under Xvfb, SDL disk audio"
echo
echo "| Program | CPU time | CPU of one core | Peak memory |"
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
