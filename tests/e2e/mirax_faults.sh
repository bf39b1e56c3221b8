#!/usr/bin/env bash
# Platform faults of the real mirax on a private X server. SIGINT and SIGTERM
# end it as Esc does (status 0, the credits on standard output, nothing on
# standard error: the intro's own shutdown ran); a closed standard output, a
# pipe whose reader has gone and a full disk cost no crash and keep status
# 0; a missing audio device (or ALSA without its card) leaves the intro
# running silently with one note and none of the sound library's lines; an
# Esc tap ends it as a held Esc does; keys beyond the keyboard's buffer are
# lost, so an Esc after a flood of them ends it at once; the credits carry
# colour codes only for a terminal that shows them (not TERM=dumb, not with
# NO_COLOR).
# (No display and a closed window are in mirax_window.sh.)
#
# Usage: mirax_faults.sh BUILD_DIR   (exit 77: skipped, tools missing)
set -uo pipefail

build=${1:?usage: mirax_faults.sh BUILD_DIR}
mirax=$build/apps/mirax
[ -z "${MIRAX_WITHOUT_PLAYER:-}" ] || { echo "SKIP: mirax is not built (no SDL2 development files)"; exit 77; }
for tool in Xvfb xdotool timeout; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (packages xvfb, xdotool)"; exit 77; }
done
[ -x "$mirax" ] || { echo "FAIL: $mirax has not been built"; exit 1; }

source "$(dirname "$0")/lib/xvfb.sh"
window_test_setup 141 190

# Sends SIGNAL once the window is up, then waits; sets $status.
signal_and_wait() {
  if wait_for_window; then
    sleep 0.5
    kill -"$1" "$mirax_pid"
  else
    fail "$2: no window appeared"
    kill -KILL "$mirax_pid" 2>/dev/null
  fi
  wait "$mirax_pid"
  status=$?
  mirax_pid=""
}

credits() { [ "$(wc -l <"$1")" -eq 22 ] && grep -q "Kael Morro" "$1"; }

# 1. SIGINT and SIGTERM. A shell starts background jobs with SIGINT
# ignored, and a program keeps an ignored SIGINT ignored; env resets it.
for sig in INT TERM; do
  env --default-signal=INT timeout -k 5 "$RUN_LIMIT_S" "$mirax" >"$work/$sig.out" 2>"$work/$sig.err" &
  mirax_pid=$!
  signal_and_wait "$sig" "SIG$sig"
  if [ "$status" = 0 ] && credits "$work/$sig.out" && [ ! -s "$work/$sig.err" ]; then
    pass "SIG$sig: status 0, the credits on standard output, standard error empty"
  else
    fail "SIG$sig: status $status, $(wc -l <"$work/$sig.out") lines out, stderr: $(head -3 "$work/$sig.err")"
  fi
done

# 2. Standard output closed, a full disk, a pipe whose reader has gone and
# one that reads everything.
timeout -k 5 "$RUN_LIMIT_S" "$mirax" >&- 2>"$work/closed.err" &
mirax_pid=$!
signal_and_wait TERM "closed stdout"
[ "$status" = 0 ] && [ ! -s "$work/closed.err" ] && pass "standard output closed: status 0, nothing on stderr" ||
  fail "standard output closed: status $status, stderr: $(head -3 "$work/closed.err")"

timeout -k 5 "$RUN_LIMIT_S" "$mirax" >/dev/full 2>"$work/full.err" &
mirax_pid=$!
signal_and_wait TERM "/dev/full"
if [ "$status" = 0 ] && [ "$(wc -l <"$work/full.err")" = 1 ]; then
  pass "standard output on /dev/full: status 0, '$(cat "$work/full.err")'"
else
  fail "standard output on /dev/full: status $status, stderr: $(head -3 "$work/full.err")"
fi

mkfifo "$work/gone" "$work/read"
head -c 0 <"$work/gone" &   # opens the pipe and leaves at once
timeout -k 5 "$RUN_LIMIT_S" "$mirax" >"$work/gone" 2>"$work/gone.err" &
mirax_pid=$!
signal_and_wait TERM "pipe reader gone"
[ "$status" = 0 ] && [ ! -s "$work/gone.err" ] && pass "pipe without a reader: status 0, nothing on stderr" ||
  fail "pipe without a reader: status $status (141 is SIGPIPE), stderr: $(head -3 "$work/gone.err")"

cat <"$work/read" >"$work/read.out" &
reader=$!
timeout -k 5 "$RUN_LIMIT_S" "$mirax" >"$work/read" 2>"$work/read.err" &
mirax_pid=$!
signal_and_wait TERM "pipe"
wait "$reader"
[ "$status" = 0 ] && credits "$work/read.out" && pass "standard output a pipe: status 0, the credits through it" ||
  fail "standard output a pipe: status $status, $(wc -l <"$work/read.out") lines through it"

# A pacing log that cannot be written is reported; the run is unaffected.
MIRAX_PACING_LOG=/dev/full timeout -k 5 "$RUN_LIMIT_S" "$mirax" >/dev/null 2>"$work/log.err" &
mirax_pid=$!
signal_and_wait TERM "pacing log on /dev/full"
if [ "$status" = 0 ] && grep -q "cannot write the pacing log /dev/full: No space left on device" "$work/log.err"; then
  pass "pacing log on /dev/full: status 0, '$(cat "$work/log.err")'"
else
  fail "pacing log on /dev/full: status $status, stderr: $(head -3 "$work/log.err")"
fi

# 3. No audio device: the intro runs without sound and says so once.
SDL_AUDIODRIVER=no-such-driver timeout -k 5 "$RUN_LIMIT_S" "$mirax" >"$work/silent.out" 2>"$work/silent.err" &
mirax_pid=$!
signal_and_wait TERM "no audio device"
if [ "$status" = 0 ] && credits "$work/silent.out" && [ "$(wc -l <"$work/silent.err")" = 1 ] &&
   grep -q "running without sound" "$work/silent.err"; then
  pass "no audio device: status 0, the credits, stderr: '$(cat "$work/silent.err")'"
else
  fail "no audio device: status $status, stderr: $(head -3 "$work/silent.err")"
fi

# ALSA without the card it is asked for: its library's own lines stay out
# of standard error, which holds mirax's one notice.
SDL_AUDIODRIVER=alsa AUDIODEV=hw:99 timeout -k 5 "$RUN_LIMIT_S" "$mirax" >"$work/alsa.out" 2>"$work/alsa.err" &
mirax_pid=$!
signal_and_wait TERM "ALSA without a card"
if [ "$status" = 0 ] && [ "$(wc -l <"$work/alsa.err")" = 1 ] && grep -q "running without sound" "$work/alsa.err"; then
  pass "ALSA without a card: one line, '$(cat "$work/alsa.err")'"
else
  fail "ALSA without a card: status $status, $(wc -l <"$work/alsa.err") lines on stderr: $(head -3 "$work/alsa.err")"
fi

# Starts mirax, hands its window to the function SEND once it is up, and
# waits for it to end, up to TENTHS tenths of a second where the time is
# what is checked, else up to the harness's limit; sets $status and
# $in_time (1 when it ended by itself in time), the output in
# $work/NAME.out.
keys_and_wait() {  # keys_and_wait NAME SEND [TENTHS]
  in_time=0
  timeout -k 5 "$RUN_LIMIT_S" "$mirax" >"$work/$1.out" 2>"$work/$1.err" &
  mirax_pid=$!
  if wait_for_window; then
    sleep 0.5
    "$2" "$window"
    local ended=0
    if [ $# -ge 3 ]; then
      for _ in $(seq "$3"); do mirax_ended && break; sleep 0.1; done
      mirax_ended && ended=1
    else
      wait_for mirax_ended && ended=1
    fi
    if [ "$ended" = 0 ]; then
      fail "$1: still running $(($# >= 3 ? $3 / 10 : WAIT_LIMIT_S)) s after the keys"
      kill -TERM "$mirax_pid"
    else
      in_time=1
    fi
  else
    fail "$1: no window appeared"
    kill -KILL "$mirax_pid" 2>/dev/null
  fi
  wait "$mirax_pid"
  status=$?
  mirax_pid=""
}

# 4. An Esc tap: press and release come within one frame, and the press
# must still reach the intro and end it, every time.
esc_tap() { xdotool key --window "$1" Escape; }
for run in 1 2 3; do
  keys_and_wait tap esc_tap
  [ "$in_time" = 1 ] && [ "$status" = 0 ] && credits "$work/tap.out" || fail "Esc tap $run: status $status"
done
[ "$failures" -eq 0 ] && pass "three Esc taps: each ended the intro"

# 5. Keys typed far faster than the intro reads them (one press a frame)
# are lost beyond the keyboard's buffer, as on the PC: an Esc after 600 of
# them ends the intro within 3 s, not after 600 frames (8.6 s).
flood_then_esc() {
  xdotool type --window "$1" --delay 0 "$(printf 'a%.0s' $(seq 600))"
  # An Esc that comes while the buffer is still full is lost, as on the PC
  # (the X server may hand the keys on later than xdotool sent them): it is
  # pressed again every 0.3 s, as a user would.
  for _ in $(seq 7); do
    sleep 0.3
    kill -0 "$mirax_pid" 2>/dev/null || break
    esc_tap "$1" 2>/dev/null
  done
}
keys_and_wait flood flood_then_esc 10
[ "$in_time" = 1 ] && [ "$status" = 0 ] && credits "$work/flood.out" && pass "600 keys, then Esc: ended within 3 s" ||
  fail "600 keys, then Esc: status $status"

# 6. Colours in the credits only for a terminal that shows them: on a
# pseudo-terminal (script), TERM=xterm gets them, TERM=dumb and NO_COLOR do
# not. Once its window is up, mirax (the window's process) gets SIGTERM,
# which ends it as Esc does.
if command -v script >/dev/null; then
  for setting in "TERM=xterm" "TERM=dumb" "TERM=xterm NO_COLOR=1"; do
    env $setting script -qec "timeout --foreground -k 5 $RUN_LIMIT_S $mirax" /dev/null >"$work/tty.out" 2>&1 &
    mirax_pid=$!
    if wait_for_window && program_pid=$(xdotool getwindowpid "$window"); then
      sleep 0.5
      kill -TERM "$program_pid"
    else
      fail "$setting: no window of mirax under script appeared"
      kill -KILL "$mirax_pid" 2>/dev/null
    fi
    wait "$mirax_pid"
    mirax_pid=""
    if ! grep -q "Kael Morro" "$work/tty.out"; then
      fail "$setting: no credits on the terminal: $(head -3 "$work/tty.out")"
      continue
    fi
    escapes=$(grep -c $'\x1b\[' "$work/tty.out")
    case $setting in
      "TERM=xterm") [ "$escapes" -gt 0 ] && pass "$setting: the credits in colour" || fail "$setting: no colour" ;;
      *) [ "$escapes" -eq 0 ] && pass "$setting: the credits without escape codes" ||
           fail "$setting: $escapes lines with escape codes" ;;
    esac
  done
else
  echo "skipped: colour checks (no script command, package util-linux)"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all fault checks passed"
