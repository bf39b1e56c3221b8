#!/usr/bin/env bash
# The real mirax on a private X server never works off a backlog. After
# SIGSTOP, 10 s and SIGCONT the frames go on at the frame rate from the
# first second, without running the missed ones back to back; Alt+Enter
# held down toggles full screen once, and 120 of them and then Esc cost a
# handful of toggles (the ones still waiting fold into one), not 120. The
# figures are the program's own, from its pacing log.
#
# Usage: mirax_backlog.sh BUILD_DIR   (exit 77: skipped, tools missing)
set -uo pipefail

build=${1:?usage: mirax_backlog.sh BUILD_DIR}
mirax=$build/apps/mirax
[ -z "${MIRAX_WITHOUT_PLAYER:-}" ] || { echo "SKIP: mirax is not built (no SDL2 development files)"; exit 77; }
for tool in Xvfb xdotool timeout setsid; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (packages xvfb, xdotool, util-linux)"; exit 77; }
done
[ -x "$mirax" ] || { echo "FAIL: $mirax has not been built"; exit 1; }

source "$(dirname "$0")/lib/xvfb.sh"
window_test_setup 321 360

# The scenario's own lengths, not waits for the program: the stop, and how
# long the window runs on after it.
STOP_S=10
RUN_ON_S=3
# The pacer's own bounds, which hold on any machine, loaded or not. It
# begins each frame on its tick or late, and restarts the schedule once a
# frame is more than 4 periods late: so every frame after the restart
# begins 0 to 4 periods (57 ms) after its tick. Frames begun in any one
# second: at least those whose ticks lie 1 s less 4 periods apart (67 at
# 70.086 Hz), at most those 1 s and 4 periods apart (75); the missed frames
# back to back count 128. Each hurried frame (begun under half a period
# after the one before) makes up more than half a period of the lag, so at
# most 8 come one after another; the missed frames are hundreds.
FEWEST_A_SECOND=67
MOST_A_SECOND=75
MOST_HURRIED_IN_A_ROW=8

# Waits for the mirax started last to end; sets $status.
wait_for_end() {
  wait_for mirax_ended || { fail "$1: still running $WAIT_LIMIT_S s after the end was asked"; kill -KILL "$mirax_pid"; }
  wait "$mirax_pid"
  status=$?
  mirax_pid=""
}

# 1. A stop of 10 s.
# Not under timeout: the signals go to mirax itself. In a session of its
# own (setsid, which execs mirax in place here: a background job is no
# group leader): a stopped process whose process group becomes orphaned
# gets SIGHUP and SIGCONT from the kernel, which ended it (status 129)
# when the group it shared with this script and the test runner lost its
# last link to the rest of their session during the stop.
MIRAX_PACING_LOG="$work/stop.log" setsid "$mirax" >/dev/null 2>"$work/stop.err" &
mirax_pid=$!
if wait_for_window; then
  kill -STOP "$mirax_pid"
  sleep "$STOP_S"
  kill -CONT "$mirax_pid"
  sleep "$RUN_ON_S"
  kill -TERM "$mirax_pid"
  wait_for_end "stop"
  log=$work/stop.log
  restarts=$(figure "$log" schedule_restarts)
  hurried=$(figure "$log" intervals_under_0.5_periods)
  in_a_row=$(figure "$log" most_under_0.5_periods_in_a_row)
  fewest=$(figure "$log" frames_in_a_second_min)
  most=$(figure "$log" frames_in_a_second_max)
  said="status $status, $restarts restarts, $hurried intervals under half a period (at most ${in_a_row:-?} in a row), $fewest to $most frames a second"
  # The missed frames back to back would be hundreds of hurried frames in
  # a row (about 70 a second of the stop) and the most counted a second
  # (128). How many are hurried in all depends on the machine's load: each
  # ordinary late frame is made up by the ones after it.
  if [ "$status" = 0 ] && [ "${restarts:-0}" -ge 1 ] && [ "${in_a_row:-999}" -le "$MOST_HURRIED_IN_A_ROW" ] &&
     [ "${fewest:-0}" -ge "$FEWEST_A_SECOND" ] && [ "${most:-999}" -le "$MOST_A_SECOND" ]; then
    pass "SIGSTOP ${STOP_S} s, SIGCONT: $said"
  else
    fail "SIGSTOP ${STOP_S} s, SIGCONT: $said; stderr: $(head -3 "$work/stop.err")"
  fi
else
  fail "stop: no window appeared"
fi

# 2. Alt+Enter. The keys go through XTEST to the focused window, as a
# keyboard's do, so that one held down repeats at the server's rate.
# run_with_keys NAME SEND: starts mirax, calls SEND once its window is up
# and has the focus, then waits for the end (SEND ends with Esc); sets
# $status and $log, and $ended_ms, the time from the start of SEND to the end.
run_with_keys() {
  local sent
  MIRAX_PACING_LOG="$work/$1.log" "$mirax" >/dev/null 2>"$work/$1.err" &
  mirax_pid=$!
  log=$work/$1.log
  ended_ms=
  if ! wait_for_window; then
    fail "$1: no window appeared"
    kill -KILL "$mirax_pid" 2>/dev/null
    wait "$mirax_pid"
    status=1
    return
  fi
  xdotool windowfocus --sync "$window"
  sent=$(date +%s%N)
  "$2"
  wait_for_end "$1"
  ended_ms=$((($(date +%s%N) - sent) / 1000000))
}

# Held for the length of a slow press and then some: the server repeats it
# about 25 times a second.
HOLD_S=2
hold_alt_enter() {
  xdotool keydown alt+Return
  sleep "$HOLD_S"
  xdotool keyup alt+Return key Escape
}
run_with_keys hold hold_alt_enter
toggles=$(figure "$log" fullscreen_toggles)
[ "$status" = 0 ] && [ "$toggles" = 1 ] && pass "Alt+Enter held ${HOLD_S} s: one toggle" ||
  fail "Alt+Enter held ${HOLD_S} s: status $status, ${toggles:-no} toggles; stderr: $(head -3 "$work/hold.err")"
# No frame reaches the window before its sound is due: each is presented
# the picture's delay or more after it began (on one schedule: a restart
# moves frame 0).
delay_ms=$(figure "$log" picture_delay_ms)
shown_ms=$(figure "$log" picture_after_frame_ms_min)
said="picture delay ${delay_ms:-?} ms, frames presented ${shown_ms:-?} to $(figure "$log" picture_after_frame_ms_max) ms after they began"
restarts=$(figure "$log" schedule_restarts)
if [ -z "$restarts" ]; then
  fail "picture delay: the pacing log $log has no schedule_restarts line"
elif [ "$restarts" != 0 ]; then
  pass "picture delay: not checked, the schedule restarted (a loaded machine)"
elif [ -n "$shown_ms" ] && [ -n "$delay_ms" ] && [ -n "$(figure "$log" frame0_monotonic_ns)" ] &&
     awk -v s="$shown_ms" -v d="$delay_ms" 'BEGIN { exit !(s >= d - 0.1) }'; then
  pass "$said"
else
  fail "$said"
fi

# 120 presses at once and Esc. Each toggle holds the window's thread while
# the server resizes the window, so how many presses one pass finds waiting
# depends on the machine; the ones found fold into one toggle (none for an
# even number). Unfolded, every press would toggle and the Esc would wait
# behind them (seconds); a tenth of them bounds the passes on any machine.
PRESSES=120
MOST_TOGGLES=$((PRESSES / 10))
presses_then_esc() {
  # One Esc: the chords are the window's, Alt included, so none of them
  # fills the keyboard's buffer ahead of it.
  # shellcheck disable=SC2046
  xdotool key --delay 0 $(printf 'alt+Return %.0s' $(seq "$PRESSES")) Escape
}
run_with_keys presses presses_then_esc
toggles=$(figure "$log" fullscreen_toggles)
if [ "$status" = 0 ] && [ -n "$toggles" ] && [ "$toggles" -le "$MOST_TOGGLES" ]; then
  pass "$PRESSES Alt+Enter, then Esc: $toggles toggles, ended $ended_ms ms after the first key"
else
  fail "$PRESSES Alt+Enter, then Esc: status $status, ${toggles:-no} toggles (at most $MOST_TOGGLES), ended ${ended_ms:-?} ms after the first key"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all backlog checks passed"
