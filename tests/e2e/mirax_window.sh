#!/usr/bin/env bash
# The real mirax on a private X server: the window appears at 4:3 and shows
# the picture, Esc, closing the window and another client destroying it all
# end it with status 0 and the credits on standard output, and without a
# display it fails with status 1 and one line on standard error.
#
# Usage: mirax_window.sh BUILD_DIR   (exit 77: skipped, tools missing)
set -uo pipefail

build=${1:?usage: mirax_window.sh BUILD_DIR}
mirax=$build/apps/mirax
capture=$build/apps/mirax-capture
closer=$build/tests/x11-close-window
gl_gone=$build/tests/x11-gl-window-gone

[ -z "${MIRAX_WITHOUT_PLAYER:-}" ] || { echo "SKIP: mirax is not built (no SDL2 development files)"; exit 77; }
for tool in Xvfb xdotool import convert timeout; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (packages xvfb, xdotool, imagemagick)"
    exit 77
  fi
done
for program in "$mirax" "$capture" "$closer" "$gl_gone"; do
  [ -x "$program" ] || { echo "FAIL: $program has not been built"; exit 1; }
done

source "$(dirname "$0")/lib/xvfb.sh"
window_test_setup 90 140

# Starts mirax in the background and waits for its window; sets $window.
start_mirax() {
  timeout -k 5 "$RUN_LIMIT_S" "$mirax" >"$work/$1.out" 2>"$work/$1.err" &
  mirax_pid=$!
  wait_for_window
}

# Waits for mirax to end; sets $status to its exit status.
finish_mirax() {
  wait "$mirax_pid"
  status=$?
  mirax_pid=""
}

# The brightest channel in a picture, 0..1.
brightest() { convert "$1" -format '%[fx:maxima]' info: 2>/dev/null; }
is_black() { [ "$(brightest "$1")" = "0" ]; }
# Whether the window shows a picture that is not all black.
shows_picture() { import -window "$window" "$work/window.png" 2>/dev/null && ! is_black "$work/window.png"; }
# Whether the 1000x600 window shows the picture 800x600 between black bars.
letterboxed() {
  import -window "$window" "$work/wide.png" 2>/dev/null &&
    convert "$work/wide.png" -crop 90x600+0+0 +repage "$work/bar.png" 2>/dev/null &&
    convert "$work/wide.png" -crop 800x600+100+0 +repage "$work/middle.png" 2>/dev/null &&
    is_black "$work/bar.png" && ! is_black "$work/middle.png"
}

# Whether the intro's scene has colours yet: the capture of the picture
# before the first frame.
"$capture" --frames 1 --png "$work/capture" >/dev/null 2>&1 || fail "mirax-capture did not run"
scene_has_colour=0
if [ -f "$work/capture/frame-000000.png" ] && ! is_black "$work/capture/frame-000000.png"; then
  scene_has_colour=1
fi

# 1. The window appears, 4:3, shows the picture, and Esc ends the intro.
if start_mirax esc; then
  pass "a window titled mirax appeared"
  geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
  width=${geometry%x*}
  height=${geometry#*x}
  if [ -n "$width" ] && [ $((width * 3)) -eq $((height * 4)) ]; then
    pass "the window is ${geometry}, 4:3"
  else
    fail "the window is ${geometry:-of unknown size}, not 4:3"
  fi
  if [ "$scene_has_colour" = 1 ]; then
    # The first frame reaches the window once the player has drawn it.
    if wait_for shows_picture; then
      pass "the window shows the picture"
    else
      fail "the window stays black while the scene has colours (waited $WAIT_LIMIT_S s)"
    fi
    # Letterboxing: a wide window keeps the picture at 4:3 between black
    # bars, from the first frame drawn after the resize on.
    xdotool windowsize "$window" 1000 600
    if wait_for letterboxed; then
      pass "a 1000x600 window shows the picture 800x600 between black bars"
    else
      fail "the picture is not letterboxed in a 1000x600 window (waited $WAIT_LIMIT_S s)"
    fi
  else
    import -window "$window" "$work/window.png" 2>/dev/null || fail "no screenshot of the window"
    echo "note: the scene is still black; the picture checks wait for its colours"
  fi
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
  xdotool keydown Escape
  sleep 0.1
  xdotool keyup Escape
  finish_mirax
  [ "$status" = 0 ] && pass "Esc ends mirax with status 0" || fail "after Esc mirax ended with status $status"
  if grep -q "Kael Morro" "$work/esc.out" && grep -q "MIRAX" "$work/esc.out"; then
    pass "the credits reach standard output"
  else
    fail "no credits on standard output"
  fi
  if grep -q $'\x1b' "$work/esc.out"; then fail "escape codes in output that is not a terminal"; fi
  [ "$(wc -l <"$work/esc.out")" -eq 22 ] || fail "expected the 22 rows above the cursor, got $(wc -l <"$work/esc.out")"
else
  fail "no window titled mirax appeared: $(head -1 "$work/esc.err")"
  [ -n "$mirax_pid" ] && kill "$mirax_pid" 2>/dev/null
  mirax_pid=""
fi

# 2. Closing the window, as a window manager's close button does.
if start_mirax close; then
  sleep 0.5
  "$closer" "$window" || fail "could not ask the window to close"
  finish_mirax
  [ "$status" = 0 ] && pass "closing the window ends mirax with status 0" \
                    || fail "after closing the window mirax ended with status $status"
  grep -q "Kael Morro" "$work/close.out" || fail "no credits on standard output after closing"
else
  fail "no window for the close test"
fi

# 2b. Another client destroying the window (xdotool windowclose): the same
# end as a close request, with each of SDL's ways of drawing (a renderer
# makes its window anew), and no X error.
for renderer in "" software; do
  if SDL_RENDER_DRIVER=$renderer start_mirax destroyed; then
    sleep 0.5
    # The software renderer's window surface is the processor's too: backed
    # by OpenGL drawn in software, a swap to the destroyed window could keep
    # Mesa busy for seconds.
    if [ "$renderer" = software ]; then
      program_pid=$(ps -o pid= --ppid "$mirax_pid" | tr -d ' ' | head -1)
      if [ -n "$program_pid" ] && grep -q 'libGL\.so\|_dri\.so' "/proc/$program_pid/maps" 2>/dev/null; then
        fail "the software renderer draws through OpenGL"
      fi
    fi
    xdotool windowclose "$window" || fail "xdotool could not destroy the window"
    wait_for mirax_ended ||
      { fail "destroyed window (${renderer:-surface}): still running after $WAIT_LIMIT_S s"; kill -TERM "$mirax_pid"; }
    finish_mirax
    if [ "$status" = 0 ] && grep -q "Kael Morro" "$work/destroyed.out" && [ ! -s "$work/destroyed.err" ]; then
      pass "a destroyed window (${renderer:-surface}) ends mirax with status 0 and the credits"
    else
      fail "destroyed window (${renderer:-surface}): status $status, stderr: $(head -3 "$work/destroyed.err")"
    fi
  else
    fail "no window for the destroyed-window test"
  fi
done

# 2c. The swaps through OpenGL that meet the destroyed window come back as
# GLX's errors (GLXBadDrawable, GLXBadCurrentWindow), not the core ones:
# the test above meets them now and then, a swap through indirect OpenGL
# every time. The helper needs about 13 MB; once, on a loaded machine, it
# grew to 10 GB while drawing through indirect GLX (where in it is not
# known) until the kernel killed it, so
# it runs bounded to 1 GB of address space: a run like that fails here,
# with its status, and takes nothing else on the machine with it.
(ulimit -v 1000000 && LIBGL_ALWAYS_INDIRECT=1 exec "$gl_gone") >"$work/gl.out" 2>"$work/gl.err"
gl_status=$?
case $gl_status in
0) pass "GLX's errors about a destroyed window end nothing but the window" ;;
77) echo "skip: $(head -1 "$work/gl.out")" ;;
*) fail "GLX errors about a destroyed window: status $gl_status (1 GB of address space at most):" \
     "$(head -1 "$work/gl.out") $(head -2 "$work/gl.err" | tr '\n' ' ')" ;;
esac

# 3. No display: status 1 and one line naming the cause.
for case in unset invalid; do
  if [ "$case" = unset ]; then
    env -u DISPLAY timeout -k 5 "$RUN_LIMIT_S" "$mirax" >"$work/nodisplay.out" 2>"$work/nodisplay.err"
  else
    DISPLAY=":$((display + 1000))" timeout -k 5 "$RUN_LIMIT_S" "$mirax" >"$work/nodisplay.out" 2>"$work/nodisplay.err"
  fi
  status=$?
  lines=$(wc -l <"$work/nodisplay.err")
  if [ "$status" = 1 ] && [ "$lines" = 1 ] && [ ! -s "$work/nodisplay.out" ]; then
    pass "display $case: status 1, '$(cat "$work/nodisplay.err")'"
  else
    fail "display $case: status $status, $lines lines on stderr: $(head -3 "$work/nodisplay.err")"
  fi
done

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all window checks passed"
