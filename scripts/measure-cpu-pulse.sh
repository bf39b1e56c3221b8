#!/usr/bin/env bash
# Runs the windowed mirax and DOSBox showing the stamped mirax.exe, one after
# the other, each from its start for SECONDS (default 60) and then ended with
# Esc (the intro's credits), each on a fresh private Xvfb and with its sound
# through a PulseAudio server of its own (a null sink, which consumes at the
# real rate), and prints a table of the CPU time (user + system) of each
# program and of its sound server over those seconds, with mirax's share of
# DOSBox's. With --record FILE it runs mirax alone instead, records its sink
# to FILE (WAV, through parec), keeps its pacing log beside it
# (FILE.pacing), prints the latency its server reports for its stream, and
# places the recording against mirax-capture's sound of the same frames
# sample by sample (scripts/lib/sink_sync.py, with python3-numpy): where
# the intro's sound lies in it and, on CLOCK_MONOTONIC, how far the sound
# at the sink is from the picture the window presented.
#
#   scripts/measure-cpu-pulse.sh [--record FILE] [SECONDS] [BUILD_DIR]
#
# Both run at their defaults (DOSBox with an empty configuration file:
# 3000 cycles, its own OPL core, SDL 1.2's PulseAudio driver).
set -euo pipefail
record=
if [ "${1:-}" = --record ]; then record=$(realpath -m "$2"); shift 2; fi
seconds=${1:-60}
build=$(cd "${2:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/built_programs.sh"
source "$root/scripts/lib/work_account.sh"
find_built_programs measure-cpu-pulse "$build"
python=
if [ -n "$record" ]; then
  for candidate in python3 /usr/bin/python3; do
    "$candidate" -c 'import numpy' 2>/dev/null && { python=$candidate; break; }
  done
  [ -n "$python" ] || { echo "measure-cpu-pulse: --record needs python3 with numpy (apt-get install python3-numpy)" >&2; exit 1; }
  capture=$build/apps/mirax-capture
  [ -x "$capture" ] || { echo "measure-cpu-pulse: $capture is not built" >&2; exit 1; }
fi
for tool in Xvfb dosbox pulseaudio pactl xdotool; do
  command -v "$tool" >/dev/null ||
    { echo "measure-cpu-pulse: $tool is missing (apt-get install xvfb dosbox pulseaudio pulseaudio-utils xdotool)" >&2; exit 1; }
done

source "$root/scripts/lib/started_processes.sh"
begin_work
xvfb_pid=
pulse_pid=
recorder=
stamper=
running=
stop() { [ -z "$1" ] || { kill "$1" 2>/dev/null; wait "$1" 2>/dev/null; } || true; }
source "$root/tests/e2e/lib/xvfb.sh"
source "$root/tests/e2e/lib/pulse.sh"
unset SDL_AUDIODRIVER

# measure NAME AUDIODRIVER COMMAND...: runs COMMAND for $seconds from its
# start on its own X server and sound server, reads the accounts of both
# (the X server's too), and ends it with Esc.
measure() {
  local name=$1 driver=$2 streams cpu server x window
  shift 2
  start_xvfb 401 440
  servers+=("$xvfb_pid")
  start_pulse "$work/$name" || { echo "measure-cpu-pulse: PulseAudio did not start: $pulse_failure" >&2; exit 1; }
  servers+=("$pulse_pid")
  if [ -n "$record" ] && [ "$name" = mirax ]; then
    # parec's samples go through a reader that notes when they arrive.
    mkfifo "$work/pcm"
    "$python" "$root/scripts/lib/sink_sync.py" stamp "$record" 48000 <"$work/pcm" &
    stamper=$!
    pids+=("$stamper")
    parec -d null.monitor --raw --format=s16le --rate=48000 --channels=2 --latency-msec=5 >"$work/pcm" &
    recorder=$!
    pids+=("$recorder")
    export MIRAX_PACING_LOG=$record.pacing
  fi
  SDL_AUDIODRIVER=$driver "$@" >"$work/$name.out" 2>"$work/$name.err" &
  running=$!
  pids+=("$running")
  sleep $((seconds / 2))
  streams=$(pactl list short sink-inputs | wc -l)
  # The server's latency for the stream (its buffer and the sink's), 20
  # readings a tenth of a second apart.
  if [ -n "$recorder" ]; then
    for _ in $(seq 20); do pactl list sink-inputs; sleep 0.1; done |
      awk '/Buffer Latency:/ { b += $3; n++ } /Sink Latency:/ { k += $3 }
           END { if (n) printf "server latency for the stream: buffer %.1f ms, sink %.1f ms (mean of %d)\n", b / n / 1000, k / n / 1000, n }' |
      tee "$work/latency"
  fi
  sleep $((seconds - seconds / 2))
  kill -0 "$running" 2>/dev/null || { cat "$work/$name.err" >&2; echo "measure-cpu-pulse: $name ended early" >&2; exit 1; }
  # shellcheck disable=SC2046
  cpu=$(cpu_seconds $(process_tree "$running"))
  server=$(cpu_seconds "$pulse_pid")
  x=$(cpu_seconds "$xvfb_pid")
  [ "$streams" -ge 1 ] || { echo "measure-cpu-pulse: $name played nothing to its server" >&2; exit 1; }
  window=$(xdotool search --name "${name/dosbox/DOSBox}" | head -n 1)
  [ -z "$window" ] || xdotool windowfocus "$window" 2>/dev/null || true
  xdotool keydown Escape; sleep 0.1; xdotool keyup Escape
  for _ in $(seq 50); do kill -0 "$running" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$running" 2>/dev/null && kill -TERM "$running" 2>/dev/null
  wait "$running" 2>/dev/null || true
  running=
  unset MIRAX_PACING_LOG
  stop "$recorder"; recorder=
  [ -z "$stamper" ] || { wait "$stamper" || true; stamper=; }
  stop "$pulse_pid"; pulse_pid=
  stop "$xvfb_pid"; xvfb_pid=
  eval "${name}_cpu=$cpu ${name}_server=$server ${name}_x=$x"
}

measure mirax pulseaudio "$mirax"
if [ -n "$record" ]; then
  echo "recorded mirax's sink into $record (its reads' times in $record.reads), its pacing log into $record.pacing"
  # The frames the window ran (the intro may begin a while after the
  # program, once the sound's latency is known): a capture that runs past
  # the recording would fit its last windows to the tune's repeats.
  frames=$(awk '$1 == "frames" { print $2 }' "$record.pacing" 2>/dev/null || true)
  "$capture" --frames "${frames:-$((seconds * 71 + 140))}" --wav "$work/capture.wav" --rate 48000 >/dev/null
  sink_ms=$(awk '{ print $10 }' "$work/latency" 2>/dev/null || true)
  "$python" "$root/scripts/lib/sink_sync.py" match "$record" "$work/capture.wav" "$record.pacing" ${sink_ms:+"$sink_ms"}
  exit 0
fi

mkdir "$work/c"
cp "$exe" "$work/c/mirax.exe"
(cd "$work/c" && "$hdrstamp" >/dev/null)
: >"$work/empty.conf"
# SDL 1.2 names its PulseAudio driver "pulse".
measure dosbox pulse dosbox -conf "$work/empty.conf" -c "mount c $work/c" -c "c:" -c "mirax.exe" -c exit

commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit, $seconds s each from its start, own Xvfb and PulseAudio (null sink), $(nproc) cores"
echo
echo "| Program | Program CPU | Its PulseAudio | Both | Its Xvfb |"
echo "|---|---|---|---|---|"
for name in mirax dosbox; do
  c=${name}_cpu s=${name}_server x=${name}_x
  awk -v l="$name" -v c="${!c}" -v s="${!s}" -v x="${!x}" -v t="$seconds" \
    'BEGIN { printf "| %s | %.1f%% | %.1f%% | %.1f%% | %.1f%% |\n", l, 100*c/t, 100*s/t, 100*(c+s)/t, 100*x/t }'
done
awk -v mc="$mirax_cpu" -v ms="$mirax_server" -v dc="$dosbox_cpu" -v ds="$dosbox_server" \
  'BEGIN { printf "| mirax / DOSBox | %.2f | %.2f | %.2f | |\n", mc / dc, ms / ds, (mc + ms) / (dc + ds) }'
