#!/usr/bin/env bash
# Runs the windowed mirax and DOSBox showing the stamped mirax.exe, one after
# the other, each for SECONDS (default 20) on a fresh private Xvfb with
# SDL's disk audio driver, and prints a table of the CPU time (user +
# system, all threads and processes, and the X server the run needs) and
# peak memory (VmHWM) of each, with mirax's share of DOSBox's. The CPU time
# is given twice: from the start, which counts each program's start-up
# (DOSBox's takes seconds), and in the steady state from 5 s on.
#
#   scripts/measure-cpu.sh [SECONDS] [BUILD_DIR]
#   scripts/measure-cpu.sh intro [BUILD_DIR]
#
# `intro` measures the whole intro: each program runs for one pass of the
# advertisement (7,339 frames, 105 s), then gets Esc, and its CPU time is
# counted from the start until it has ended with its credits.
#
# mirax runs at its default window size with Nuked OPL3 as its sound; DOSBox
# runs at its own defaults (an empty configuration file), which plays the
# intro at 3000 cycles through its own OPL core in a 640x400 window. Each
# must do the work of the run: its disk audio file must grow at real time
# from the second second on (scripts/lib/work_account.sh), or the run fails.
set -euo pipefail
seconds=${1:-20}
to_credits=
if [ "$seconds" = intro ]; then
  # One pass of the text at 125875/1796 frames a second, whole seconds up.
  seconds=$(( (7339 * 1796 + 125875 - 1) / 125875 ))
  to_credits=yes
fi
steady_from_s=5
[ "$seconds" -gt "$steady_from_s" ] || { echo "measure-cpu: SECONDS must be more than $steady_from_s" >&2; exit 2; }
build=$(cd "${2:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/built_programs.sh"
source "$root/scripts/lib/work_account.sh"
find_built_programs measure-cpu "$build"
for tool in Xvfb dosbox xdotool; do
  command -v "$tool" >/dev/null || { echo "measure-cpu: $tool is missing (apt-get install xvfb dosbox xdotool)" >&2; exit 1; }
done

source "$root/scripts/lib/started_processes.sh"
begin_work
xvfb_pid=
running=
ended_cpu=
source "$root/tests/e2e/lib/xvfb.sh"
export SDL_AUDIODRIVER=disk
from_s=1

# peak_mb PID: peak resident MB.
peak_mb() {
  awk '/^VmHWM:/ { printf "%.1f\n", $2 / 1024 }' "/proc/$1/status"
}

# end_with_credits NAME WINDOW_NAME TREE CPU: presses Esc in the running
# program's window (named by the pattern), reads the account of TREE and the
# X server every 20 ms until the program has ended, and sets `ended_cpu` to
# the largest reading, CPU (the one before Esc) at least: the CPU time to
# within 20 ms of its end. A program that has ended but is not yet waited
# for can read as less than it spent, and a reading after that counts only
# the X server; the largest is the last one before the program ended.
# Fails, saying so, when it does not end with status 0 within 30 s.
end_with_credits() {
  local name=$1 pattern=$2 tree=$3 last=$4 window reading status=0
  window=$(xdotool search --name "$pattern" 2>/dev/null | head -n 1)
  [ -n "$window" ] || { echo "measure-cpu: no window of $name to press Esc in" >&2; exit 1; }
  xdotool key --window "$window" Escape 2>/dev/null
  local deadline=$((SECONDS + 30))
  while kill -0 "$running" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "measure-cpu: $name did not end within 30 s of Esc" >&2; exit 1; }
    # shellcheck disable=SC2086
    reading=$(cpu_seconds $tree "$xvfb_pid")
    last=$(awk -v a="$last" -v b="$reading" 'BEGIN { print (b > a ? b : a) }')
    sleep 0.02
  done
  wait "$running" || status=$?
  running=
  [ "$status" = 0 ] || { echo "measure-cpu: $name ended with status $status after Esc" >&2; exit 1; }
  ended_cpu=$last
}

# stop_program: ends the running program, if it still runs (SIGTERM, then
# SIGKILL), and its X server.
stop_program() {
  if [ -n "$running" ]; then
    # SIGTERM, not SIGINT: a script's background jobs start with SIGINT
    # ignored, and SDL then leaves it so. Both programs end on SIGTERM.
    kill -TERM "$running" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$running" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$running" 2>/dev/null || true
    wait "$running" 2>/dev/null || true
    running=
  fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
}

# measure NAME DELAY_MS BYTES_PER_S WINDOW_NAME COMMAND...: runs COMMAND for
# $seconds on an X server of its own, with its sound into $work/NAME.raw,
# reads its account (its X server's included) at $steady_from_s and at
# $seconds, with `intro` once more after its credits, and ends both.
# Sets NAME_cpu (from the start) over NAME_wall seconds, NAME_steady (from
# $steady_from_s to $seconds), NAME_memory and NAME_sound.
measure() {
  local name=$1 delay=$2 rate=$3 pattern=$4 early late steady_start cpu steady memory share tree started wall
  shift 4
  # The window tests' private displays (1024x768, room for both windows).
  start_xvfb 241 280
  servers+=("$xvfb_pid")
  started=$(date +%s.%N)
  SDL_DISKAUDIODELAY=$delay SDL_DISKAUDIOFILE="$work/$name.raw" "$@" >"$work/$name.out" 2>"$work/$name.err" &
  running=$!
  pids+=("$running")
  sleep "$from_s"
  early=$(file_bytes "$work/$name.raw")
  sleep $((steady_from_s - from_s))
  tree=$(process_tree "$running")
  # shellcheck disable=SC2086
  steady_start=$(cpu_seconds $tree "$xvfb_pid")
  sleep $((seconds - steady_from_s))
  if ! kill -0 "$running" 2>/dev/null; then
    cat "$work/$name.err" >&2
    echo "measure-cpu: $name ended before $seconds s" >&2
    exit 1
  fi
  late=$(file_bytes "$work/$name.raw")
  tree=$(process_tree "$running")
  # shellcheck disable=SC2086
  cpu=$(cpu_seconds $tree "$xvfb_pid")
  memory=$(peak_mb "$running")
  steady=$(awk -v a="$steady_start" -v b="$cpu" 'BEGIN { printf "%.2f", b - a }')
  wall=$seconds
  if [ -n "$to_credits" ]; then
    end_with_credits "$name" "$pattern" "$tree" "$cpu"
    cpu=$ended_cpu
    wall=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
  fi
  stop_program
  share=$(sound_share "$name" "$early" "$late" $((seconds - from_s)) "$rate") || exit 1
  eval "${name}_cpu=$cpu ${name}_wall=$wall ${name}_steady=$steady ${name}_memory=$memory ${name}_sound=$share"
}

measure mirax "$MIRAX_DISK_DELAY_MS" "$MIRAX_DISK_BYTES_PER_S" '^mirax$' "$mirax"

mkdir "$work/c"
cp "$exe" "$work/c/mirax.exe"
(cd "$work/c" && "$hdrstamp" >/dev/null)
: >"$work/empty.conf"
measure dosbox "$DOSBOX_DISK_DELAY_MS" "$DOSBOX_DISK_BYTES_PER_S" '^DOSBox' \
  dosbox -conf "$work/empty.conf" -c "mount c $work/c" -c "c:" -c "mirax.exe" -c exit

commit=$(git -C "$(dirname "$0")" rev-parse --short HEAD 2>/dev/null || echo unknown)
whole="0 to $seconds s"
[ -n "$to_credits" ] && whole="start to credits (Esc at $seconds s)"
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit, $seconds s each on its own Xvfb, SDL disk audio, $(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg)"
echo "sound files grew by $mirax_sound (mirax) and $dosbox_sound (DOSBox) of real time after ${from_s} s"
echo
echo "| Program (with its X server) | CPU, $whole | CPU of one core | CPU, $steady_from_s to $seconds s | CPU of one core | Peak memory |"
echo "|---|---|---|---|---|---|"
for name in mirax dosbox; do
  cpu=${name}_cpu wall=${name}_wall steady=${name}_steady memory=${name}_memory
  label=$name
  [ "$name" = mirax ] && label="mirax (960x720, Nuked OPL3)"
  [ "$name" = dosbox ] && label="DOSBox $(dosbox -version 2>/dev/null | sed -n "s/.*version \([^,]*\),.*/\1/p" | head -n 1) at its defaults"
  awk -v l="$label" -v c="${!cpu}" -v w="${!wall}" -v t="${!steady}" -v m="${!memory}" -v s="$seconds" -v f="$steady_from_s" \
    'BEGIN { printf "| %s | %.2f s in %.1f s | %.1f%% | %.2f s | %.1f%% | %.1f MB |\n", l, c, w, 100 * c / w, t, 100 * t / (s - f), m }'
done
awk -v mc="$mirax_cpu" -v dc="$dosbox_cpu" -v mt="$mirax_steady" -v dt="$dosbox_steady" -v mm="$mirax_memory" -v dm="$dosbox_memory" \
  'BEGIN { printf "| mirax / DOSBox | %.2f | | %.2f | | %.2f |\n", mc / dc, mt / dt, mm / dm }'
