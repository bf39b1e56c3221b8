# Sourced by the window tests.

source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

# Whether display N has its socket and is held by our server ($xvfb_pid).
xvfb_serves() {
  [ -S "/tmp/.X11-unix/X$1" ] && [ "$(tr -d ' ' <"/tmp/.X$1-lock" 2>/dev/null)" = "$xvfb_pid" ]
}

# Whether display N is served by our server, or that server has ended (the
# wait for it is over either way).
xvfb_up() { xvfb_serves "$1" || ! kill -0 "$xvfb_pid" 2>/dev/null; }

# start_xvfb FIRST LAST [WIDTHxHEIGHT] starts a private Xvfb with a screen
# of that size (default 1024x768) on the first free display number in
# FIRST..LAST, logging to $work/xvfb.log, and sets `display`, `xvfb_pid`
# and DISPLAY. Skips the test (exit 77) when no server can start. Another
# run of the same script (another checkout's, say) may pick the same number
# at the same moment: Xvfb's lock file says whose server got it, and the
# one that lost tries the next number.
start_xvfb() {
  local first=$1 last=$2 screen=${3:-1024x768} n
  display=""
  xvfb_pid=""
  for n in $(seq "$first" "$last"); do
    [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ] || continue
    # +iglx: indirect OpenGL is allowed, for the window test that draws
    # through it.
    Xvfb ":$n" -screen 0 "${screen}x24" -nolisten tcp -noreset +iglx >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_for xvfb_up "$n"
    if kill -0 "$xvfb_pid" 2>/dev/null && xvfb_serves "$n"; then
      display=$n
      break
    fi
    kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  done
  [ -n "$display" ] || { echo "SKIP: no X display could be started in $first..$last: $(tail -1 "$work/xvfb.log")"; exit 77; }
  export DISPLAY=":$display"
}

# The common frame of a window test: a scratch folder in $work, `fail` and
# `pass` counting into $failures, a private Xvfb on a display in FIRST..LAST,
# and SDL kept to that display with no sound device. On exit the mirax in
# $mirax_pid (if any), the sound server in $pulse_pid (if any, see
# pulse.sh) and the X server are stopped and $work removed.
window_test_setup() {
  work=$(mktemp -d)
  xvfb_pid=""
  mirax_pid=""
  pulse_pid=""
  failures=0
  trap window_test_cleanup EXIT
  start_xvfb "$1" "$2"
  export SDL_AUDIODRIVER=dummy
  # In a sanitizer build the leak check would report what the system's X,
  # D-Bus and Mesa libraries keep (SDL loads and unloads them); the unit
  # tests check the intro's own memory.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
}

window_test_cleanup() {
  [ -n "$mirax_pid" ] && kill -KILL "$mirax_pid" 2>/dev/null
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null && wait "$pulse_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}

# figure LOG NAME: the value of the line "NAME VALUE" of a pacing log.
figure() { awk -v n="$2" '$1 == n { print $2 }' "$1"; }

# Whether the mirax in $mirax_pid has ended.
mirax_ended() { ! kill -0 "$mirax_pid" 2>/dev/null; }
# Whether a mirax window is up (sets $window) or the mirax in $mirax_pid
# has ended: the wait for its window is over either way.
window_or_end() {
  window=$(xdotool search --name '^mirax$' 2>/dev/null | head -1)
  [ -n "$window" ] || mirax_ended
}
# Waits for the window of the mirax in $mirax_pid; sets $window.
wait_for_window() {
  window=""
  wait_for window_or_end
  [ -n "$window" ]
}

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
