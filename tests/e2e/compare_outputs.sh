#!/bin/bash
# scripts/compare-outputs.sh between this build and the same build as if
# made from a checkout elsewhere (its list of the intro's sources naming
# other absolute paths): the same; and against one whose intro is made of
# one more source: a difference.
set -u
build=$(cd "$1" && pwd)
compare=$(cd "$(dirname "$0")/../.." && pwd)/scripts/compare-outputs.sh
[ -x "$build/apps/mirax-capture" ] || { echo "SKIP: mirax-capture is not built"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
root() { sed -n "s/^mirax_$1_DIR:[A-Z]*=//p" "$build/CMakeCache.txt"; }
source=$(root SOURCE)
binary=$(root BINARY)
[ -n "$source" ] && [ -n "$binary" ] || fail "no mirax_SOURCE_DIR or mirax_BINARY_DIR in $build/CMakeCache.txt"

# The other build: the same programs and data, its two roots elsewhere.
other=$dir/checkout/build
mkdir -p "$other"
for name in apps dos mirax-icon.png; do ln -s "$build/$name" "$other/$name"; done
cp -r "$build/generated" "$other/generated"
printf 'mirax_BINARY_DIR:STATIC=%s\nmirax_SOURCE_DIR:STATIC=%s\n' "$other" "$dir/checkout" >"$other/CMakeCache.txt"
awk -v binary="$binary" -v source="$source" -v other="$other" -v checkout="$dir/checkout" '
  index($0, binary "/") == 1 { print other substr($0, length(binary) + 1); next }
  index($0, source "/") == 1 { print checkout substr($0, length(source) + 1); next }
  { print }' "$build/generated/intro_sources.txt" >"$other/generated/intro_sources.txt"
cmp -s "$build/generated/intro_sources.txt" "$other/generated/intro_sources.txt" && fail "the list names no path of either root"

bash "$compare" "$build" "$other" >"$dir/out" 2>&1 || { cat "$dir/out"; fail "a build elsewhere differs"; }
grep -q '^the same: ' "$dir/out" || { cat "$dir/out"; fail "no verdict"; }

echo "$dir/checkout/intro/extra.cpp" >>"$other/generated/intro_sources.txt"
bash "$compare" "$build" "$other" >"$dir/out" 2>&1 && { cat "$dir/out"; fail "one more source went unnoticed"; }
grep -qx 'differs: generated intro_sources.txt' "$dir/out" || { cat "$dir/out"; fail "the difference is not named"; }
echo "PASS"
