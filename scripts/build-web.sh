#!/usr/bin/env bash
# Builds the web site of the intro into OUT_DIR: index.html and the page's
# modules, the sound worklet, the service worker (sw.js) with the site's
# version, the manifest and icon, intro.js, intro.wasm and sound.wasm.
# Serve the folder
# over HTTP (for example `python3 -m http.server -d OUT_DIR 8000`) and open
# http://127.0.0.1:8000/.
#
#   scripts/build-web.sh OUT_DIR
#
# Needs Debian's emscripten and the tools of the host build (after
# scripts/install-deps.sh). Environment:
#   MIRAX_GENERATED_DIR  the generated sources of a configured and built host
#                        build (BUILD/generated, with BUILD/mirax-icon.png
#                        beside it); without it a host build of just the
#                        asset generators and the icon is made in the work
#                        folder
#   MIRAX_WEB_WORK_DIR   where the intermediate builds go (default build-web/)
#   MIRAX_WEB_CACHE      where the Nuked OPL3 source is kept (default
#                        ~/.cache/mirax-web)
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 OUT_DIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1
work=${MIRAX_WEB_WORK_DIR:-$root/build-web}
jobs=${MIRAX_WEB_JOBS:-4}

for tool in emcmake emcc cmake node; do
    command -v "$tool" >/dev/null || { echo "build-web: $tool is missing (run scripts/install-deps.sh)" >&2; exit 1; }
done
# Debian's emscripten runs its JavaScript tools with the machine's node,
# which must find Debian's node modules (acorn).
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
mkdir -p "$work"
work=$(cd "$work" && pwd)

generated=${MIRAX_GENERATED_DIR:-}
if [ -z "$generated" ]; then
    # The asset generators run on the host; only their output is needed.
    echo "build-web: generating the intro's data with a host build in $work/host" >&2
    cmake -S "$root" -B "$work/host" -DCMAKE_BUILD_TYPE=Release -DMIRAX_TESTS=OFF -DMIRAX_BENCHMARKS=OFF \
        -DMIRAX_PORTABILITY_CHECK=OFF >"$work/host-configure.log" 2>&1 ||
        { cat "$work/host-configure.log" >&2; echo "build-web: host configure failed" >&2; exit 1; }
    cmake --build "$work/host" -j"$jobs" --target mirax_intro gen_vga_font mirax_icon >"$work/host-build.log" 2>&1 ||
        { tail -n 40 "$work/host-build.log" >&2; echo "build-web: generating the data failed" >&2; exit 1; }
    generated=$work/host/generated
fi
generated=$(cd "$generated" && pwd)
icon=$(dirname "$generated")/mirax-icon.png
[ -f "$icon" ] || { echo "build-web: no rendered icon at $icon (build the target mirax_icon)" >&2; exit 1; }

nuked=$("$root/web/fetch-nuked.sh")

emcmake cmake -S "$root/web" -B "$work/wasm" -DCMAKE_BUILD_TYPE=Release \
    -DMIRAX_GENERATED_DIR="$generated" -DMIRAX_NUKED_DIR="$nuked" >"$work/wasm-configure.log" 2>&1 ||
    { cat "$work/wasm-configure.log" >&2; echo "build-web: configure with emscripten failed" >&2; exit 1; }
cmake --build "$work/wasm" -j"$jobs" >"$work/wasm-build.log" 2>&1 ||
    { tail -n 40 "$work/wasm-build.log" >&2; echo "build-web: the emscripten build failed" >&2; exit 1; }

files=()
for f in "$root"/web/site/*.html "$root"/web/site/*.js "$root"/web/site/*.webmanifest; do
    [ "$(basename "$f")" = sw.js ] || files+=("$f")
done
files+=("$icon" "$work"/wasm/intro.js "$work"/wasm/intro.wasm "$work"/wasm/sound.wasm)
site_name() { local name; name=$(basename "$1"); [ "$name" != mirax-icon.png ] || name=icon.png; echo "$name"; }
# Each file is put in place whole: written under a temporary name, renamed.
# The page's own scripts go without their whole-line comments, which are
# for the reader of the sources (a quarter of their gzipped size).
strip_comments() { sed -E '/^[[:space:]]*\/\/( |$)/d' "$1"; }
mkdir -p "$out"
names=()
for f in "${files[@]}"; do
    name=$(site_name "$f")
    names+=("$name")
    case $f in
        "$root"/web/site/*.js) strip_comments "$f" >"$out/$name.part" ;;
        *) cp "$f" "$out/$name.part" ;;
    esac
    mv "$out/$name.part" "$out/$name"
done
# Last, the service worker with the digest of each file in place (a server
# copied in this order never offers a version before its files).
strip_comments "$root/web/site/sw.js" >"$work/sw.js"
node "$root/web/make_sw.mjs" "$work/sw.js" "$out" "${names[@]}"
echo "build-web: site in $out" >&2
