#!/usr/bin/env bash
# Runs the web page in Chromium, the windowed mirax and DOSBox showing the
# stamped mirax.exe side by side for the same SECONDS (default 20) on one
# private Xvfb, and prints a table of the CPU time (user + system, every
# thread and, for Chromium, every process of the browser) of each: over the
# whole run from launch, and over the steady part after the first 5 s.
#
#   scripts/measure-web-cpu.sh [SECONDS] [BUILD_DIR] [SITE_DIR]
#
# BUILD_DIR (default build) holds mirax, mirax.exe and hdrstamp; SITE_DIR
# (default site) the output of scripts/build-web.sh. mirax and DOSBox play
# through SDL's disk audio driver; Chromium, with no sound server here,
# through its own stand-in output. mirax runs at its default window size
# (960x720), DOSBox at its defaults (an empty configuration file), the page
# in a 960x720 window.
set -euo pipefail
seconds=${1:-20}
build=$(cd "${2:-build}" && pwd)
site=$(cd "${3:-site}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
steady_from=5
[ "$seconds" -gt $((steady_from + 5)) ] || { echo "measure-web-cpu: SECONDS must be over $((steady_from + 5))" >&2; exit 2; }
source "$root/scripts/lib/built_programs.sh"
find_built_programs measure-web-cpu "$build"
[ -f "$site/index.html" ] || { echo "measure-web-cpu: no site in $site (scripts/build-web.sh $site)" >&2; exit 1; }
[ -d "$root/web/tests/node_modules/puppeteer-core" ] ||
  { echo "measure-web-cpu: run scripts/install-deps.sh (node packages of web/tests)" >&2; exit 1; }
for tool in Xvfb dosbox node; do
  command -v "$tool" >/dev/null || { echo "measure-web-cpu: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; } || true
  rm -rf "$work"
}
trap cleanup EXIT
# The window tests' private Xvfb (1024x768, room for the 960x720 windows).
source "$root/tests/e2e/lib/xvfb.sh"
start_xvfb 281 320
export SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=23

ticks=$(getconf CLK_TCK)
# tree PID: PID and all its descendants.
tree() {
  echo "$1"
  local child
  for child in $(pgrep -P "$1" || true); do tree "$child"; done
}
# cpu PID: CPU seconds so far of PID's whole process tree.
cpu() {
  local total=0 pid stat
  for pid in $(tree "$1"); do
    stat=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null) || continue
    # After the command name: fields 12 and 13 are utime and stime.
    total=$(awk -v a="$total" '{ print a + $12 + $13 }' <<<"$stat")
  done
  awk -v t="$total" -v k="$ticks" 'BEGIN { printf "%.2f", t / k }'
}

mkdir "$work/c"
cp "$exe" "$work/c/mirax.exe"
(cd "$work/c" && "$hdrstamp" >/dev/null)
: >"$work/empty.conf"

# All three start together.
(cd "$root/web/tests" && exec node measure_page.mjs "$site" "$seconds" "$work/chromium.pid") \
  >"$work/page.out" 2>"$work/page.err" &
pids+=($!)
SDL_DISKAUDIOFILE="$work/mirax.raw" "$mirax" >"$work/mirax.out" 2>"$work/mirax.err" &
mirax_pid=$!
pids+=("$mirax_pid")
SDL_DISKAUDIOFILE="$work/dosbox.raw" dosbox -conf "$work/empty.conf" -c "mount c $work/c" -c "c:" -c "mirax.exe" -c exit \
  >"$work/dosbox.out" 2>"$work/dosbox.err" &
dosbox_pid=$!
pids+=("$dosbox_pid")

sleep "$steady_from"
for _ in $(seq 100); do [ -s "$work/chromium.pid" ] && break; sleep 0.1; done
chromium_pid=$(cat "$work/chromium.pid" 2>/dev/null || true)
[ -n "$chromium_pid" ] || { cat "$work/page.err" >&2; echo "measure-web-cpu: Chromium did not start" >&2; exit 1; }
for name in chromium mirax dosbox; do
  pid=${name}_pid
  kill -0 "${!pid}" 2>/dev/null || { cat "$work/$name.err" "$work/page.err" 2>/dev/null >&2; echo "measure-web-cpu: $name ended early" >&2; exit 1; }
  eval "${name}_early=$(cpu "${!pid}")"
done
sleep $((seconds - steady_from))
for name in chromium mirax dosbox; do
  pid=${name}_pid
  kill -0 "${!pid}" 2>/dev/null || { echo "measure-web-cpu: $name ended early" >&2; exit 1; }
  eval "${name}_total=$(cpu "${!pid}")"
done
kill -INT "$mirax_pid" "$dosbox_pid" 2>/dev/null || true
wait "${pids[0]}" 2>/dev/null || true
page=$(cat "$work/page.out")

commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit, $seconds s side by side under Xvfb"
echo "page at the end: $page"
echo
echo "| Program | CPU, whole run | CPU of one core, after ${steady_from} s |"
echo "|---|---|---|"
steady=$((seconds - steady_from))
for name in chromium mirax dosbox; do
  total=${name}_total early=${name}_early
  case $name in
    chromium) label="web page, Chromium $(chromium --version 2>/dev/null | awk '{ print $2 }')" ;;
    mirax) label="mirax (960x720, Nuked OPL3)" ;;
    dosbox) label="DOSBox $(dosbox -version 2>/dev/null | sed -n "s/.*version \([^,]*\),.*/\1/p" | head -n 1) at its defaults" ;;
  esac
  awk -v l="$label" -v t="${!total}" -v e="${!early}" -v s="$steady" \
    'BEGIN { printf "| %s | %.2f s | %.1f%% |\n", l, t, 100 * (t - e) / s }'
done
awk -v c="$chromium_total" -v ce="$chromium_early" -v m="$mirax_total" -v me="$mirax_early" \
    -v d="$dosbox_total" -v de="$dosbox_early" \
  'BEGIN { printf "| web page / mirax | %.2f | %.2f |\n| web page / DOSBox | %.2f | %.2f |\n", c / m, (c - ce) / (m - me), c / d, (c - ce) / (d - de) }'
