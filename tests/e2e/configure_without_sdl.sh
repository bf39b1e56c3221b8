#!/usr/bin/env bash
# A configure on a machine without SDL2's development files says so in one
# line and leaves out the window player, keeping every other program.
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
command -v pkg-config > /dev/null || { echo "SKIP: no pkg-config"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# pkg-config sees every package of this machine but sdl2.
mkdir "$work/pc"
IFS=: read -ra search <<< "$(pkg-config --variable pc_path pkg-config)"
for dir in "${search[@]}"; do
    for file in "$dir"/*.pc; do
        [ -e "$file" ] && [ "$(basename "$file")" != sdl2.pc ] && ln -sf "$file" "$work/pc/"
    done
done
PKG_CONFIG_LIBDIR=$work/pc pkg-config --exists sdl2 && fail "sdl2 is still visible"

PKG_CONFIG_LIBDIR=$work/pc cmake -G "Unix Makefiles" -S "$source_dir" -B "$work/build" -DMIRAX_TESTS=OFF \
    -DMIRAX_BENCHMARKS=OFF -DMIRAX_PORTABILITY_CHECK=OFF > "$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; fail "the configure failed"; }
lines=$(grep -ci 'sdl' "$work/configure.log")
[ "$lines" = 1 ] || { grep -i sdl "$work/configure.log"; fail "$lines lines about SDL2, not one"; }
grep -q "SDL2 development files not found: building without mirax" "$work/configure.log" ||
    fail "no word that mirax is left out"

cmake --build "$work/build" --target help > "$work/targets" 2>&1 || fail "no target list"
for target in mirax-capture mirax-soak hdrstamp mirax_sound mirax_picture mirax_text mirax_files; do
    grep -qx "\.\.\. $target" "$work/targets" || fail "$target is missing"
done
grep -qx '\.\.\. mirax' "$work/targets" && fail "mirax is still a target"
grep -qx '\.\.\. mirax_sdl' "$work/targets" && fail "mirax_sdl is still a target"
echo PASS
