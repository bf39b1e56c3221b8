#!/usr/bin/env bash
# Compares what two builds make, byte for byte: the generated data, the
# DOS programs, the icon, and mirax-capture's outputs of one whole run (a
# sample of the frames and of their shadow pictures, truecolour screenshots
# at two sizes, the WAV from two OPL emulators, the VGM, the exit screen
# in every format). For a change that must not change what the programs
# make: build the commit before it in another folder and compare.
#
#   scripts/compare-outputs.sh OLD_BUILD_DIR NEW_BUILD_DIR
#
# Prints one line per difference and exits 1 if there is any, 0 if all is
# the same.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: compare-outputs.sh OLD_BUILD_DIR NEW_BUILD_DIR" >&2; exit 2; }
old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
for build in "$old" "$new"; do
  [ -x "$build/apps/mirax-capture" ] || { echo "compare-outputs: $build/apps/mirax-capture is not built" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
differences=0

# same WHAT OLD_FILE NEW_FILE
same() {
  if [ ! -e "$2" ] && [ ! -e "$3" ]; then return; fi
  if ! cmp -s "$2" "$3"; then
    echo "differs: $1"
    differences=$((differences + 1))
  fi
}

run_capture() {
  local build=$1 out=$2
  mkdir -p "$out/png" "$out/shadow"
  "$build/apps/mirax-capture" --quiet --png "$out/png" --shadow-png "$out/shadow" --every 97 \
    --screenshot 388:"$out/shot-1280.png" --screenshot 5000:"$out/shot-late.png" \
    --wav "$out/nuked.wav" --vgm "$out/run.vgm" --exit-screen "$out/exit.bin"
  "$build/apps/mirax-capture" --quiet --frames 1200 --size 640x400 --screenshot 1100:"$out/shot-640.png" \
    --opl dosbox --rate 48000 --wav "$out/dosbox.wav"
  for format in txt ans png; do
    "$build/apps/mirax-capture" --quiet --frames 2 --exit-screen "$out/exit.$format"
  done
}
run_capture "$old" "$work/old" &
old_pid=$!
run_capture "$new" "$work/new"
wait "$old_pid"

# The list of the intro's sources names each by its absolute path, in the
# source tree or in the build's generated/; printed with the build's own
# two roots (from its CMakeCache.txt) written as BUILD/ and SOURCE/, so
# that two checkouts of one commit give the same list.
source_list() {
  local cache=$1/CMakeCache.txt
  awk -v build="$(sed -n 's/^mirax_BINARY_DIR:[A-Z]*=//p' "$cache" 2>/dev/null)" \
      -v source="$(sed -n 's/^mirax_SOURCE_DIR:[A-Z]*=//p' "$cache" 2>/dev/null)" '
    build != "" && index($0, build "/") == 1 { print "BUILD/" substr($0, length(build) + 2); next }
    source != "" && index($0, source "/") == 1 { print "SOURCE/" substr($0, length(source) + 2); next }
    { print }' "$1/generated/intro_sources.txt"
}

# same_tree WHAT OLD_DIR NEW_DIR: the same files, each the same.
same_tree() {
  local what=$1 file
  (cd "$2" && find . -type f | sort) >"$work/old.list"
  (cd "$3" && find . -type f | sort) >"$work/new.list"
  if ! cmp -s "$work/old.list" "$work/new.list"; then
    echo "differs: the set of $what files"
    differences=$((differences + 1))
  fi
  while read -r file; do
    if [ "$what" = generated ] && [ "$file" = ./intro_sources.txt ] && [ -e "$3/$file" ]; then
      source_list "$old" >"$work/old-sources.txt"
      source_list "$new" >"$work/new-sources.txt"
      same "$what ${file#./}" "$work/old-sources.txt" "$work/new-sources.txt"
      continue
    fi
    same "$what ${file#./}" "$2/$file" "$3/$file"
  done <"$work/old.list"
  files=$(wc -l <"$work/new.list")
}
same_tree capture "$work/old" "$work/new"
capture_files=$files
frames=$(grep -c '/png/' "$work/new.list" || true)
same_tree generated "$old/generated" "$new/generated"
generated_files=$files

same "icon" "$old/mirax-icon.png" "$new/mirax-icon.png"
for exe in mirax.exe mirax-probe.exe mirax-oldcpu.exe hdrstamp.exe hdrstamp-oldcpu.exe; do
  same "dos/$exe" "$old/dos/$exe" "$new/dos/$exe"
done

if [ "$differences" -ne 0 ]; then
  echo "$differences differences"
  exit 1
fi
echo "the same: $capture_files capture outputs ($frames frames), $generated_files generated files, the icon and the DOS programs"
