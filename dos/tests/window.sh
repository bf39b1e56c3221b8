#!/usr/bin/env bash
# The unmodified, stamped mirax.exe in a DOSBox window under Xvfb, with
# DOSBox's own processor settings (as a user runs it): the intro runs until a real Esc key press (held a tenth of a second, as a
# program polling port 60h once per frame needs), Ctrl+F5 saves a screenshot
# of the running intro first, and the program returns 0.
set -euo pipefail
BUILD_DIR=$1
source "$(dirname "$0")/dosbox.bash"
require_dosbox
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

display=""
for n in $(seq 160 199); do  # apart from the other window tests
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "SKIPPED: no free X display number"; exit 77; }
Xvfb ":$display" -screen 0 800x600x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
dosbox_pid=""
cleanup() {
  [ -z "$dosbox_pid" ] || kill "$dosbox_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
kill -0 "$xvfb_pid" 2>/dev/null || { echo "SKIPPED: Xvfb did not start on :$display"; exit 77; }
export DISPLAY=":$display"

mkdir "$WORK/c" "$WORK/captures"
cp "$DOS_EXE" "$WORK/c/mirax.exe"
stamp "$WORK/c"
run_and_record "MIRAX.EXE" RC.TXT > "$WORK/c/RUN.BAT"
dosbox_conf "$WORK/window.conf" auto
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/audio.raw" SDL_DISKAUDIODELAY=23 \
  dosbox -conf "$WORK/window.conf" -c "mount c $WORK/c" -c "c:" -c "call RUN.BAT" -c exit \
  >"$WORK/dosbox.log" 2>&1 &
dosbox_pid=$!

window=""
for _ in $(seq 100); do
  window=$(xdotool search --name DOSBox 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "FAIL: no DOSBox window"; exit 1; }
sleep 4  # the intro is running by now
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key ctrl+F5
sleep 0.5
if [ -e "$WORK/c/RC.TXT" ]; then echo "FAIL: the stamped intro ended before Esc"; exit 1; fi
xdotool keydown Escape; sleep 0.1; xdotool keyup Escape

for _ in $(seq 150); do kill -0 "$dosbox_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$dosbox_pid" 2>/dev/null; then echo "FAIL: Esc did not end the intro"; exit 1; fi
dosbox_pid=""
fail=0
grep -q "RC=0" "$WORK/c/RC.TXT" 2>/dev/null || { echo "FAIL: return code: $(cat "$WORK/c/RC.TXT" 2>/dev/null || echo missing)"; fail=1; }
shot=$(ls "$WORK"/captures/*.png 2>/dev/null | head -n 1)
if [ -z "$shot" ]; then
  echo "FAIL: Ctrl+F5 wrote no screenshot"; fail=1
elif command -v identify >/dev/null; then
  # DOSBox saves mode 13h as 320x200; the text screen would be 720x400.
  info=$(identify -format '%w %h %k' "$shot")
  read -r w h colours <<<"$info"
  [ "$w $h" = "320 200" ] || { echo "FAIL: screenshot is ${w}x$h, not mode 13h"; fail=1; }
  echo "screenshot: ${w}x$h, $colours colours"
fi
exit $fail
