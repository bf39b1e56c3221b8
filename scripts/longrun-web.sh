#!/usr/bin/env bash
# Plays the web page for a long time in headed Chromium and headed Firefox
# at once, each on a private Xvfb of its own, and once a minute writes the
# resident memory of every process of each browser, so that one can see
# whether the memory levels off.
#
#   scripts/longrun-web.sh [--minutes N] [--poll-ms N] SITE_DIR OUT_DIR
#   scripts/longrun-web.sh --report OUT_DIR
#
# --minutes (default 150) is how long each page plays; --poll-ms (default
# 500) how often the driver asks each page for its frame counter (a run
# that asks once a minute tells the page's own memory from what the
# driver's calls leave in the browser). OUT_DIR gets, for
# each ENGINE, rss-ENGINE.tsv (lines "UNIX_SECONDS PID RSS_KB KIND OWN_KB":
# KIND is the process's program and, for a browser's helper processes, its
# type; OWN_KB see --report), frames-ENGINE (lines "MILLISECONDS SHOWN" at
# each poll, from
# web/tests/measure_page.mjs), page-ENGINE.out (the page's state as JSON
# at the end) and page-ENGINE.err. --report prints, for each process of
# each engine and for all of them, the memory it holds of its own
# (RssAnon + RssShmem, the fifth column) and its RSS at the start, after a
# quarter, at half time and at the end (0 where the process did not run),
# and the growth an hour over the second half. The RSS also counts the
# pages of the program and its libraries, which the system drops under
# memory pressure elsewhere and reads back: it can fall by half at once.
# Firefox also saves its memory reports (what about:memory shows) after
# MEMORY_REPORT_AFTER_S and at the end, into OUT/firefox-memory-first.json.gz
# and -last.json.gz, and --report prints which of its reporters grew
# between them in each web content process (scripts/lib/memory_report_growth.py).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
minutes=150
# How often memory is sampled.
SAMPLE_S=60
ENGINES=(chromium firefox)  # firefox second: ended[1] below
# When Firefox saves its first memory report; the last is saved at the end.
MEMORY_REPORT_AFTER_S=600

report() {
  local out=$1 engine times n column
  for engine in "${ENGINES[@]}"; do
    [ -f "$out/rss-$engine.tsv" ] || continue
    for column in 5 3; do
    [ "$column" = 3 ] || awk 'NF >= 5 { found = 1 } END { exit !found }' "$out/rss-$engine.tsv" || continue
    case $column in
      5) echo "$engine, memory of its own (RssAnon + RssShmem; MB; growth in MB an hour over the second half):" ;;
      3) echo "$engine, RSS (MB; growth in MB an hour over the second half):" ;;
    esac
    times=$(cut -d' ' -f1 "$out/rss-$engine.tsv" | sort -nu)
    n=$(echo "$times" | grep -c .)
    [ "$n" -ge 2 ] || { echo "  fewer than two samples"; continue; }
    awk -v a="$(echo "$times" | sed -n 1p)" -v q="$(echo "$times" | sed -n "$((n / 4 + 1))p")" \
        -v h="$(echo "$times" | sed -n "$((n / 2 + 1))p")" -v e="$(echo "$times" | sed -n "${n}p")" -v n="$n" -v c="$column" '
      { key = $4 " " $2; kb[$1 " " key] = $c; kinds[key] = 1 }
      END {
        printf "  %-48s %8s %8s %8s %8s %9s\n", "process (kind, id)", "start", "quarter", "half", "end", "MB/hour"
        for (k in kinds) {
          printf "  %-48s %8.1f %8.1f %8.1f %8.1f %9.1f\n", k, kb[a " " k] / 1024, kb[q " " k] / 1024,
            kb[h " " k] / 1024, kb[e " " k] / 1024, (kb[e " " k] - kb[h " " k]) / 1024 / ((e - h) / 3600)
          ta += kb[a " " k]; tq += kb[q " " k]; th += kb[h " " k]; te += kb[e " " k]
        }
        printf "  %-48s %8.1f %8.1f %8.1f %8.1f %9.1f\n", "all", ta / 1024, tq / 1024, th / 1024, te / 1024,
          (te - th) / 1024 / ((e - h) / 3600)
        printf "  %d samples over %.1f minutes\n", n, (e - a) / 60
      }' "$out/rss-$engine.tsv"
    done
    if [ "$engine" = firefox ] && [ -f "$out/firefox-memory-first.json.gz" ] && [ -f "$out/firefox-memory-last.json.gz" ]; then
      echo "firefox, the memory reporters that grew most from the first memory report to the last:"
      python3 "$root/scripts/lib/memory_report_growth.py" "$out/firefox-memory-first.json.gz" "$out/firefox-memory-last.json.gz" | sed 's/^/  /'
    fi
    [ -f "$out/frames-$engine" ] && awk 'NR == 1 { t0 = $1; f0 = $2 } { t1 = $1; f1 = $2 }
      END { if (t1 > t0) printf "  frames: %.3f a second over the run\n", (f1 - f0) * 1000 / (t1 - t0) }' "$out/frames-$engine"
  done
}

if [ "${1:-}" = --report ]; then
  [ $# -eq 2 ] || { echo "usage: $0 --report OUT_DIR" >&2; exit 2; }
  report "$2"
  exit 0
fi
poll_ms=500
while [ "${1:-}" = --minutes ] || [ "${1:-}" = --poll-ms ]; do
  [[ ${2:-} =~ ^[0-9]+$ ]] || { echo "longrun-web: $1 takes a whole number" >&2; exit 2; }
  case $1 in --minutes) minutes=$2 ;; --poll-ms) poll_ms=$2 ;; esac
  shift 2
done
[ $# -eq 2 ] || { echo "usage: $0 [--minutes N] [--poll-ms N] SITE_DIR OUT_DIR | --report OUT_DIR" >&2; exit 2; }
site=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
[ -f "$site/index.html" ] || { echo "longrun-web: no site in $site (scripts/build-web.sh $site)" >&2; exit 1; }
[ -d "$root/web/tests/node_modules/puppeteer-core" ] ||
  { echo "longrun-web: run scripts/install-deps.sh (node packages of web/tests)" >&2; exit 1; }
source "$root/scripts/lib/work_account.sh"
source "$root/scripts/lib/started_processes.sh"

begin_work
source "$root/tests/e2e/lib/xvfb.sh"
seconds=$((minutes * 60))
for engine in "${ENGINES[@]}"; do
  start_xvfb 330 370 1280x1000
  servers+=("$xvfb_pid")
  : >"$out/rss-$engine.tsv"
  rm -f "$out/frames-$engine"
  # Firefox's memory reports go to its TMPDIR, with its profile.
  mkdir -p "$work/tmp-$engine"
  (cd "$root/web/tests" && TMPDIR=$work/tmp-$engine MIRAX_FIREFOX_MEMORY_REPORTS=1 MIRAX_POLL_MS=$poll_ms exec node measure_page.mjs "$engine" "$site" "$seconds" "$work/$engine.pid" \
    "$out/frames-$engine" 960 720 1) >"$out/page-$engine.out" 2>"$out/page-$engine.err" &
  pids+=($!)
done
for engine in "${ENGINES[@]}"; do
  for _ in $(seq 300); do [ -s "$work/$engine.pid" ] && break; sleep 0.1; done
  [ -s "$work/$engine.pid" ] || { cat "$out/page-$engine.err" >&2; echo "longrun-web: $engine did not start" >&2; exit 1; }
done

# sample ENGINE: one line per process of the browser, its helpers found
# as descendants and (Chromium's) by the profile folder.
sample() {
  local engine=$1 browser profile now
  read -r browser profile <"$work/$engine.pid"
  now=$(date +%s)
  { process_tree "$browser"; [ -z "$profile" ] || pgrep -f -- "$profile" || true; } | sort -un |
    while read -r pid; do
      # What the process holds of its own (heap and shared memory); its
      # RSS also counts the pages of its program and libraries, which the
      # system drops and reads back as it needs.
      own=$(awk '/^RssAnon:|^RssShmem:/ { kb += $2 } END { print kb + 0 }' "/proc/$pid/status" 2>/dev/null) || continue
      ps -o rss=,args= -p "$pid" 2>/dev/null | awk -v t="$now" -v p="$pid" -v own="$own" '{
        kind = $2; sub(".*/", "", kind)
        for (i = 3; i <= NF; ++i) {
          if ($i ~ /^--type=/) { sub("--type=", "", $i); kind = kind ":" $i }
          if ($i ~ /^--utility-sub-type=/) { sub("--utility-sub-type=", "", $i); kind = kind ":" $i }
          if ($i == "-contentproc" && i < NF) { kind = kind ":" $NF }
        }
        print t, p, $1, kind, own }'
    done >>"$out/rss-$engine.tsv"
}
# memory_report NAME: has Firefox save its memory reports, and keeps them
# as OUT/firefox-memory-NAME.json.gz. A Firefox that does not answer within
# a minute is noted and the run goes on.
memory_report() {
  local dir=$work/tmp-firefox saved
  [ -p "$dir/debug_info_trigger" ] || { echo "longrun-web: Firefox offers no memory reports" >&2; return 0; }
  rm -f "$dir"/unified-memory-report-*.json.gz
  timeout 10 sh -c 'echo "memory report" >"$1"' sh "$dir/debug_info_trigger" || true
  for _ in $(seq 600); do
    for saved in "$dir"/unified-memory-report-*.json.gz; do
      [ ! -e "$saved" ] || { mv "$saved" "$out/firefox-memory-$1.json.gz"; return 0; }
    done
    sleep 0.1
  done
  echo "longrun-web: Firefox saved no memory report ($1)" >&2
}
# A page that ends early is reported, and the other goes on.
status=0
ended=()
begun=$(date +%s)
end=$((begun + seconds))
first_report=""
while [ "$(date +%s)" -lt "$end" ]; do
  for i in "${!ENGINES[@]}"; do
    engine=${ENGINES[$i]}
    [ -z "${ended[$i]:-}" ] || continue
    if ! kill -0 "${pids[$i]}" 2>/dev/null; then
      ended[$i]=1
      status=1
      cat "$out/page-$engine.err" >&2
      echo "longrun-web: $engine's page ended early, at $(date -u '+%H:%M UTC')" >&2
      continue
    fi
    sample "$engine"
  done
  if [ -z "$first_report" ] && [ -z "${ended[1]:-}" ] && [ $(($(date +%s) - begun)) -ge "$MEMORY_REPORT_AFTER_S" ]; then
    memory_report first
    first_report=1
  fi
  # The last report while the page still plays.
  if [ -n "$first_report" ] && [ -z "${ended[1]:-}" ] && [ $(($(date +%s) + SAMPLE_S)) -ge "$end" ]; then
    memory_report last
  fi
  [ ${#ended[@]} -lt ${#ENGINES[@]} ] || break
  sleep "$SAMPLE_S"
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
pids=()
report "$out"
exit "$status"
