#!/usr/bin/env bash
# Runs the web page in a headed browser, the windowed mirax and DOSBox
# showing the stamped mirax.exe side by side for the same SECONDS (default
# 20), each on a private Xvfb of its own (no GPU: the browser composites in
# software), and prints a table of the CPU time each costs, with the ratio
# page / mirax: over the whole run from launch, and over the steady part
# after the first 5 s. What a program costs is every process of it (for
# Chromium the browser, GPU, renderer, audio and other utility processes,
# found as descendants and by its profile folder; for Firefox the browser
# and its content, socket, RDD and utility processes, its descendants)
# plus its X server. Firefox plays into a private PulseAudio with a null
# sink (web/tests/launch.mjs), whose CPU is printed apart.
#
#   scripts/measure-web-cpu.sh [--engine chromium|firefox] [--size WxH] [--dpr N] [--mobile]
#                              [SECONDS] [BUILD_DIR] [SITE_DIR]
#
# --engine (or MIRAX_MEASURE_ENGINE; default chromium) is the browser.
# --size (or MIRAX_MEASURE_SIZE; default 960x720) is the size in device
# pixels of the page's viewport and of mirax's window; --dpr (or
# MIRAX_MEASURE_DPR; default 1) the page's device pixels per CSS pixel.
# --mobile emulates a phone (touch, a mobile viewport) in a larger window:
# headed Chromium makes no window under 500 CSS pixels wide, so a phone's
# 390x844 is `--size 1170x2532 --dpr 3 --mobile`. Firefox's viewport is
# always emulated in its window. --threads also prints where the page's
# CPU went over the steady part: the busiest threads of its processes
# (and of its X server), by name.
# BUILD_DIR (default build) holds mirax, mirax.exe and hdrstamp; SITE_DIR
# (default site) the output of scripts/build-web.sh. DOSBox runs at its
# defaults (an empty configuration file: a 640x400 window).
#
# The work is checked, and the run fails when it was not done: mirax's and
# DOSBox's disk audio files must grow at real time over the steady part
# (SDL's disk driver, see scripts/lib/work_account.sh), the page must show
# 70.086 frames a second within 1% (its frame counter), and its viewport
# must be the size asked for. Chromium, with no sound server here, plays
# through its own stand-in output, which keeps real time.
set -euo pipefail
size=${MIRAX_MEASURE_SIZE:-960x720}
ratio=${MIRAX_MEASURE_DPR:-1}
engine=${MIRAX_MEASURE_ENGINE:-chromium}
mode=desktop
threads=0
positional=()
while [ $# -gt 0 ]; do
  case $1 in
    --engine) engine=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --dpr) ratio=$2; shift 2 ;;
    --mobile) mode=mobile; shift ;;
    --threads) threads=1; shift ;;
    *) positional+=("$1"); shift ;;
  esac
done
set -- "${positional[@]+"${positional[@]}"}"
[[ $size =~ ^([0-9]+)x([0-9]+)$ ]] || { echo "measure-web-cpu: --size must be WIDTHxHEIGHT, not '$size'" >&2; exit 2; }
width=${BASH_REMATCH[1]} height=${BASH_REMATCH[2]}
[[ $ratio =~ ^[1-4]$ ]] || { echo "measure-web-cpu: --dpr must be 1..4, not '$ratio'" >&2; exit 2; }
case $engine in chromium | firefox) ;; *) echo "measure-web-cpu: --engine must be chromium or firefox, not '$engine'" >&2; exit 2 ;; esac
[ $((width % ratio)) -eq 0 ] && [ $((height % ratio)) -eq 0 ] ||
  { echo "measure-web-cpu: --size must be a whole number of CSS pixels at --dpr $ratio" >&2; exit 2; }
seconds=${1:-20}
build=$(cd "${2:-build}" && pwd)
site=$(cd "${3:-site}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
steady_from=5
[ "$seconds" -gt $((steady_from + 5)) ] || { echo "measure-web-cpu: SECONDS must be over $((steady_from + 5))" >&2; exit 2; }
source "$root/scripts/lib/built_programs.sh"
source "$root/scripts/lib/work_account.sh"
source "$root/scripts/lib/started_processes.sh"
find_built_programs measure-web-cpu "$build"
[ -f "$site/index.html" ] || { echo "measure-web-cpu: no site in $site (scripts/build-web.sh $site)" >&2; exit 1; }
[ -d "$root/web/tests/node_modules/puppeteer-core" ] ||
  { echo "measure-web-cpu: run scripts/install-deps.sh (node packages of web/tests)" >&2; exit 1; }
for tool in Xvfb dosbox node xdotool; do
  command -v "$tool" >/dev/null || { echo "measure-web-cpu: $tool is missing" >&2; exit 1; }
done

begin_work
die() { echo "measure-web-cpu: $*" >&2; exit 1; }
# One X server for each program, on the window tests' private displays:
# the page's has room for the browser's tab strip and toolbar above the
# viewport, so that all of the viewport is on the screen (an emulated
# viewport sits in a window at least 640x480 CSS pixels, see
# web/tests/measure_page.mjs).
source "$root/tests/e2e/lib/xvfb.sh"
if [ "$engine" = firefox ] || [ "$mode" = mobile ]; then
  page_screen="$((width / ratio > 600 ? width / ratio + 100 : 700))x$((height / ratio > 440 ? height / ratio + 300 : 780))"
else
  page_screen="${width}x$((height + 200))"
fi
start_xvfb 281 320 "$page_screen"
page_display=$DISPLAY page_xvfb=$xvfb_pid
servers+=("$xvfb_pid")
start_xvfb 281 320 "$((width > 1024 ? width : 1024))x$((height > 768 ? height : 768))"
mirax_display=$DISPLAY mirax_xvfb=$xvfb_pid
servers+=("$xvfb_pid")
start_xvfb 281 320 1024x768
dosbox_display=$DISPLAY dosbox_xvfb=$xvfb_pid
servers+=("$xvfb_pid")
export SDL_AUDIODRIVER=disk

mkdir "$work/c"
cp "$exe" "$work/c/mirax.exe"
(cd "$work/c" && "$hdrstamp" >/dev/null)
: >"$work/empty.conf"

# All three start together.
(cd "$root/web/tests" && DISPLAY=$page_display exec node measure_page.mjs "$engine" "$site" "$seconds" "$work/page.pid" \
  "$work/frames" "$width" "$height" "$ratio" "$mode") >"$work/page.out" 2>"$work/page.err" &
pids+=($!)
DISPLAY=$mirax_display SDL_DISKAUDIODELAY=$MIRAX_DISK_DELAY_MS SDL_DISKAUDIOFILE="$work/mirax.raw" \
  "$mirax" >"$work/mirax.out" 2>"$work/mirax.err" &
mirax_pid=$!
pids+=("$mirax_pid")
DISPLAY=$dosbox_display SDL_DISKAUDIODELAY=$DOSBOX_DISK_DELAY_MS SDL_DISKAUDIOFILE="$work/dosbox.raw" \
  dosbox -conf "$work/empty.conf" -c "mount c $work/c" -c "c:" -c "mirax.exe" -c exit \
  >"$work/dosbox.out" 2>"$work/dosbox.err" &
dosbox_pid=$!
pids+=("$dosbox_pid")

# mirax's window at the size measured (it opens at 960x720).
wid=$(DISPLAY=$mirax_display timeout 10 xdotool search --sync --pid "$mirax_pid" --name mirax | head -n 1) ||
  die "mirax's window did not appear"
[ "$size" = 960x720 ] || DISPLAY=$mirax_display xdotool windowsize "$wid" "$width" "$height"

sleep "$steady_from"
for _ in $(seq 100); do [ -s "$work/page.pid" ] && break; sleep 0.1; done
read -r page_pid profile <"$work/page.pid" 2>/dev/null || { cat "$work/page.err" >&2; die "$engine did not start"; }
# Firefox's private PulseAudio: the pulseaudio started under the page's
# node process (through a shell of launch.mjs).
sound_server_pid=$(for pid in $(process_tree "${pids[0]}"); do
  [ "$(cat "/proc/$pid/comm" 2>/dev/null)" != pulseaudio ] || echo "$pid"; done | head -n 1)
window=$(DISPLAY=$mirax_display xdotool getwindowgeometry "$wid" | awk '/Geometry:/ { print $2 }')
[ "$window" = "$size" ] || die "mirax's window is $window, not $size"

# processes NAME: the processes NAME's work costs, its X server included.
processes() {
  case $1 in
    page) process_tree "$page_pid"; [ -z "$profile" ] || pgrep -f -- "$profile" || true; echo "$page_xvfb" ;;
    mirax) process_tree "$mirax_pid"; echo "$mirax_xvfb" ;;
    dosbox) process_tree "$dosbox_pid"; echo "$dosbox_xvfb" ;;
  esac
}
# account WHEN: CPU of each at WHEN (early or total), with the time and
# the sound files' sizes.
account() {
  local name pid
  for name in page mirax dosbox; do
    pid=${name}_pid
    if ! kill -0 "${!pid}" 2>/dev/null; then
      # What it said on its way out, then why the run stops.
      cat "$work/$name.err" >&2 || true
      die "$name ended early (its output is above)"
    fi
    # shellcheck disable=SC2046
    eval "${name}_$1=$(cpu_seconds $(processes "$name"))"
  done
  eval "sound_server_$1=$(cpu_seconds ${sound_server_pid:-})"
  eval "ms_$1=$(date +%s%3N) mirax_bytes_$1=$(file_bytes "$work/mirax.raw") dosbox_bytes_$1=$(file_bytes "$work/dosbox.raw")"
  # shellcheck disable=SC2046
  [ "$threads" = 0 ] || thread_ticks $(processes page) >"$work/threads-$1"
}
# thread_ticks PID...: "PROCESS/THREAD TICKS" for every thread of each
# (spaces in names squeezed to _), read in one pass so that it is quick.
thread_ticks() {
  local pid name
  for pid in $(printf '%s\n' "$@" | sort -un); do
    name=$(tr ' ' _ <"/proc/$pid/comm" 2>/dev/null) || continue
    cat /proc/"$pid"/task/*/stat 2>/dev/null | awk -v p="$name" '{
      i = index($0, "("); j = match($0, /\) [A-Z] /)
      thread = substr($0, i + 1, j - i - 1); gsub(" ", "_", thread)
      split(substr($0, j + 2), f, " "); print p "/" thread, f[12] + f[13] }' || true
  done
}
account early
sleep $((seconds - steady_from))
account total
kill -TERM "$mirax_pid" "$dosbox_pid" 2>/dev/null || true
wait "${pids[0]}" 2>/dev/null || true
page=$(cat "$work/page.out")
[ -n "$page" ] || { cat "$work/page.err" >&2; die "the page did not report its state"; }

# The work done over the steady part.
steady_s=$(awk -v a="$ms_early" -v b="$ms_total" 'BEGIN { printf "%.3f", (b - a) / 1000 }')
mirax_sound=$(sound_share mirax "$mirax_bytes_early" "$mirax_bytes_total" "$steady_s" "$MIRAX_DISK_BYTES_PER_S") || exit 1
dosbox_sound=$(sound_share DOSBox "$dosbox_bytes_early" "$dosbox_bytes_total" "$steady_s" "$DOSBOX_DISK_BYTES_PER_S") || exit 1
page_fps=$(awk -v a="$ms_early" -v b="$ms_total" '$1 >= a && $1 <= b { if (!n++) { t0 = $1; f0 = $2 } t1 = $1; f1 = $2 }
  END { if (t1 > t0) printf "%.3f", (f1 - f0) * 1000 / (t1 - t0); else print 0 }' "$work/frames")
awk -v f="$page_fps" 'BEGIN { exit !(f > 70.086 * 0.99 && f < 70.086 * 1.01) }' ||
  die "the page showed $page_fps frames a second over the steady part, not 70.086: $page"

commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit, $seconds s side by side, each on its own Xvfb, $(nproc) cores"
echo "page in $engine: ${width}x${height} device pixels at ratio $ratio ($mode), $page_fps frames a second shown after ${steady_from} s; at the end $page"
echo "mirax: a ${size} window, its sound file grew by $mirax_sound of real time; DOSBox's by $dosbox_sound"
echo
echo "| Program (with its X server) | CPU, whole run | CPU of one core, after ${steady_from} s |"
echo "|---|---|---|"
case $engine in
  chromium) browser_version="Chromium $(chromium --version 2>/dev/null | awk '{ print $2 }')" ;;
  firefox) browser_version="Firefox $({ firefox-esr --version || firefox --version; } 2>/dev/null | awk '{ print $NF }')" ;;
esac
for name in page mirax dosbox; do
  total=${name}_total early=${name}_early
  case $name in
    page) label="web page, $browser_version, all its processes" ;;
    mirax) label="mirax (${size}, Nuked OPL3)" ;;
    dosbox) label="DOSBox $(dosbox -version 2>/dev/null | sed -n "s/.*version \([^,]*\),.*/\1/p" | head -n 1) at its defaults" ;;
  esac
  awk -v l="$label" -v t="${!total}" -v e="${!early}" -v s="$steady_s" \
    'BEGIN { printf "| %s | %.2f s | %.1f%% |\n", l, t, 100 * (t - e) / s }'
done
awk -v c="$page_total" -v ce="$page_early" -v m="$mirax_total" -v me="$mirax_early" \
    -v d="$dosbox_total" -v de="$dosbox_early" \
  'BEGIN { printf "| web page / mirax | %.2f | %.2f |\n| web page / DOSBox | %.2f | %.2f |\n", c / m, (c - ce) / (m - me), c / d, (c - ce) / (d - de) }'
[ -z "$sound_server_pid" ] || awk -v t="$sound_server_total" -v e="$sound_server_early" -v s="$steady_s" \
  'BEGIN { printf "\nFirefox'"'"'s private PulseAudio, not counted above: %.2f s, %.1f%% of a core after the first 5 s\n", t, 100 * (t - e) / s }'
if [ "$threads" = 1 ]; then
  echo
  echo "The page's busiest threads after the first ${steady_from} s (% of a core; threads of one name summed):"
  awk -v k="$(getconf CLK_TCK)" -v s="$steady_s" 'NR == FNR { early[$1] += $2; next } { total[$1] += $2 }
    END { for (n in total) printf "%6.1f%%  %s\n", 100 * (total[n] - early[n]) / k / s, n }' \
    "$work/threads-early" "$work/threads-total" | sort -rn | head -n 15
fi
