# Sourced by the window tests: starts a private Xvfb on the first free display
# number in FIRST..LAST, logging to $work/xvfb.log, and sets `display`,
# `xvfb_pid` and DISPLAY. Skips the test (exit 77) when no server can start.
start_xvfb() {
  local first=$1 last=$2 n
  display=""
  for n in $(seq "$first" "$last"); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
  done
  [ -n "$display" ] || { echo "SKIP: no free X display number"; exit 77; }
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -S "/tmp/.X11-unix/X$display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -S "/tmp/.X11-unix/X$display" ] || { echo "SKIP: Xvfb did not start: $(tail -1 "$work/xvfb.log")"; exit 77; }
  export DISPLAY=":$display"
}
