#!/usr/bin/env bash
# The unmodified, stamped mirax.exe in a DOSBox window under Xvfb, with
# DOSBox's own processor settings (as a user runs it): the intro runs until a real Esc key press (held a tenth of a second, as a
# program polling port 60h once per frame needs), Ctrl+F5 saves a screenshot
# of the running intro first, and the program returns 0.
set -euo pipefail
BUILD_DIR=$1
source "$(dirname "$0")/dosbox.bash"
require_dosbox
for tool in Xvfb xdotool import identify timeout; do
  command -v $tool >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

# A private X server, apart from the other window tests' displays.
work=$WORK
source "$(dirname "$0")/../../tests/e2e/lib/xvfb.sh"
xvfb_pid=""
dosbox_pid=""
cleanup() {
  [ -z "$dosbox_pid" ] || { kill "$dosbox_pid" 2>/dev/null; wait "$dosbox_pid" 2>/dev/null; } || true
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; } || true
  rm -rf "$WORK"
}
trap cleanup EXIT
start_xvfb 160 199 800x600

mkdir "$WORK/c" "$WORK/captures"
cp "$DOS_EXE" "$WORK/c/mirax.exe"
stamp "$WORK/c"
run_and_record "MIRAX.EXE" RC.TXT > "$WORK/c/RUN.BAT"
dosbox_conf "$WORK/window.conf" auto
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/audio.raw" SDL_DISKAUDIODELAY=23 \
  timeout -k 5 "$RUN_LIMIT_S" dosbox -conf "$WORK/window.conf" -c "mount c $WORK/c" -c "c:" -c "call RUN.BAT" -c exit \
  >"$WORK/dosbox.log" 2>&1 &
dosbox_pid=$!

dosbox_ended() { ! kill -0 "$dosbox_pid" 2>/dev/null; }
# Whether DOSBox's window is there (sets $window) or DOSBox has ended.
window_or_end() {
  window=$(xdotool search --name DOSBox 2>/dev/null | head -n 1)
  [ -n "$window" ] || dosbox_ended
}
# Whether the window shows the intro's picture (or DOSBox has ended):
# DOSBox names the program it runs in its title, and a text screen (the
# prompt, or the intro's own before it sets mode 13h) shows at most its 16
# colours, the intro's palette dozens.
intro_or_end() {
  local title colours
  title=$(xdotool getwindowname "$window" 2>/dev/null) || title=""
  if [[ $title =~ Program:\ *MIRAX ]] && import -window "$window" "$WORK/window.png" 2>/dev/null; then
    colours=$(identify -format '%k' "$WORK/window.png" 2>/dev/null) || colours=0
    [ "$colours" -gt 16 ] && return 0
  fi
  dosbox_ended
}
screenshot_saved() { compgen -G "$WORK/captures/*.png" >/dev/null; }

window=""
wait_for window_or_end || true
[ -n "$window" ] || { echo "FAIL: no DOSBox window"; exit 1; }
wait_for intro_or_end || { echo "FAIL: the window did not show the intro within $WAIT_LIMIT_S s"; exit 1; }
if [ -e "$WORK/c/RC.TXT" ] || dosbox_ended; then echo "FAIL: the stamped intro ended before Esc"; exit 1; fi
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key ctrl+F5
# Checked below, once DOSBox has ended.
wait_for screenshot_saved || true
if [ -e "$WORK/c/RC.TXT" ]; then echo "FAIL: the stamped intro ended before Esc"; exit 1; fi
xdotool keydown Escape; sleep 0.1; xdotool keyup Escape

wait_for dosbox_ended || { echo "FAIL: Esc did not end the intro within $WAIT_LIMIT_S s"; exit 1; }
wait "$dosbox_pid" || true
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
