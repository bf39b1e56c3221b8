#!/usr/bin/env bash
# Platform faults of the real mirax on a private X server. SIGINT and SIGTERM
# end it as Esc does (status 0, the credits on standard output, nothing on
# standard error: the intro's own shutdown ran); a closed standard output, a
# pipe whose reader has gone and a full disk cost no crash and keep status
# 0; a missing audio device leaves the intro running silently with one note;
# an Esc tap ends it as a held Esc does.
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

# Waits for the window of the mirax started last; fails after 10 s.
wait_for_window() {
  for _ in $(seq 100); do
    [ -n "$(xdotool search --name '^mirax$' 2>/dev/null | head -1)" ] && return 0
    kill -0 "$mirax_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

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
  env --default-signal=INT timeout -k 5 60 "$mirax" >"$work/$sig.out" 2>"$work/$sig.err" &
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
timeout -k 5 60 "$mirax" >&- 2>"$work/closed.err" &
mirax_pid=$!
signal_and_wait TERM "closed stdout"
[ "$status" = 0 ] && [ ! -s "$work/closed.err" ] && pass "standard output closed: status 0, nothing on stderr" ||
  fail "standard output closed: status $status, stderr: $(head -3 "$work/closed.err")"

timeout -k 5 60 "$mirax" >/dev/full 2>"$work/full.err" &
mirax_pid=$!
signal_and_wait TERM "/dev/full"
if [ "$status" = 0 ] && [ "$(wc -l <"$work/full.err")" = 1 ]; then
  pass "standard output on /dev/full: status 0, '$(cat "$work/full.err")'"
else
  fail "standard output on /dev/full: status $status, stderr: $(head -3 "$work/full.err")"
fi

mkfifo "$work/gone" "$work/read"
head -c 0 <"$work/gone" &   # opens the pipe and leaves at once
timeout -k 5 60 "$mirax" >"$work/gone" 2>"$work/gone.err" &
mirax_pid=$!
signal_and_wait TERM "pipe reader gone"
[ "$status" = 0 ] && [ ! -s "$work/gone.err" ] && pass "pipe without a reader: status 0, nothing on stderr" ||
  fail "pipe without a reader: status $status (141 is SIGPIPE), stderr: $(head -3 "$work/gone.err")"

cat <"$work/read" >"$work/read.out" &
reader=$!
timeout -k 5 60 "$mirax" >"$work/read" 2>"$work/read.err" &
mirax_pid=$!
signal_and_wait TERM "pipe"
wait "$reader"
[ "$status" = 0 ] && credits "$work/read.out" && pass "standard output a pipe: status 0, the credits through it" ||
  fail "standard output a pipe: status $status, $(wc -l <"$work/read.out") lines through it"

# A pacing log that cannot be written is reported; the run is unaffected.
MIRAX_PACING_LOG=/dev/full timeout -k 5 60 "$mirax" >/dev/null 2>"$work/log.err" &
mirax_pid=$!
signal_and_wait TERM "pacing log on /dev/full"
if [ "$status" = 0 ] && grep -q "cannot write the pacing log /dev/full: No space left on device" "$work/log.err"; then
  pass "pacing log on /dev/full: status 0, '$(cat "$work/log.err")'"
else
  fail "pacing log on /dev/full: status $status, stderr: $(head -3 "$work/log.err")"
fi

# 3. No audio device: the intro runs without sound and says so once.
SDL_AUDIODRIVER=no-such-driver timeout -k 5 60 "$mirax" >"$work/silent.out" 2>"$work/silent.err" &
mirax_pid=$!
signal_and_wait TERM "no audio device"
if [ "$status" = 0 ] && credits "$work/silent.out" && [ "$(wc -l <"$work/silent.err")" = 1 ] &&
   grep -q "running without sound" "$work/silent.err"; then
  pass "no audio device: status 0, the credits, stderr: '$(cat "$work/silent.err")'"
else
  fail "no audio device: status $status, stderr: $(head -3 "$work/silent.err")"
fi

# 4. An Esc tap: press and release come within one frame, and the press
# must still reach the intro and end it, every time.
for run in 1 2 3; do
  timeout -k 5 60 "$mirax" >"$work/tap.out" 2>"$work/tap.err" &
  mirax_pid=$!
  if wait_for_window; then
    sleep 0.5
    xdotool key --window "$(xdotool search --name '^mirax$' | head -1)" Escape
    for _ in $(seq 50); do kill -0 "$mirax_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$mirax_pid" 2>/dev/null; then
      fail "Esc tap $run: still running 5 s after the tap"
      kill -TERM "$mirax_pid"
    fi
  else
    fail "Esc tap $run: no window appeared"
    kill -KILL "$mirax_pid" 2>/dev/null
  fi
  wait "$mirax_pid"
  status=$?
  mirax_pid=""
  [ "$status" = 0 ] && credits "$work/tap.out" || fail "Esc tap $run: status $status"
done
[ "$failures" -eq 0 ] && pass "three Esc taps: each ended the intro"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all fault checks passed"
