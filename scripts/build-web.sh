#!/usr/bin/env bash
# Builds the web site of the intro into OUT_DIR: index.html, the page's
# modules bundled into page.js, the sound worklet, the manifest and icons,
# intro.js, intro.wasm, sound.wasm, and the service worker (sw.js) with
# each file's digest and the site's version. Serve the folder over HTTP
# (for example `python3 -m http.server -d OUT_DIR 8000`) and open
# http://127.0.0.1:8000/.
#
#   scripts/build-web.sh OUT_DIR
#
# Needs Debian's emscripten and the tools of the host build (after
# scripts/install-deps.sh). Environment:
#   MIRAX_GENERATED_DIR  the generated sources of a configured and built host
#                        build (BUILD/generated, with BUILD/mirax-icon*.png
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
esbuild=$root/web/tests/node_modules/.bin/esbuild
[ -x "$esbuild" ] || { echo "build-web: esbuild is missing (run scripts/install-deps.sh)" >&2; exit 1; }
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
icons=()
for icon in mirax-icon.png mirax-icon-512.png mirax-icon-maskable.png; do
    icon=$(dirname "$generated")/$icon
    [ -f "$icon" ] || { echo "build-web: no rendered icon at $icon (build the target mirax_icon)" >&2; exit 1; }
    icons+=("$icon")
done

nuked=$("$root/web/fetch-nuked.sh")

emcmake cmake -S "$root/web" -B "$work/wasm" -DCMAKE_BUILD_TYPE=Release \
    -DMIRAX_GENERATED_DIR="$generated" -DMIRAX_NUKED_DIR="$nuked" >"$work/wasm-configure.log" 2>&1 ||
    { cat "$work/wasm-configure.log" >&2; echo "build-web: configure with emscripten failed" >&2; exit 1; }
cmake --build "$work/wasm" -j"$jobs" >"$work/wasm-build.log" 2>&1 ||
    { tail -n 40 "$work/wasm-build.log" >&2; echo "build-web: the emscripten build failed" >&2; exit 1; }

# The page's modules go as one script, page.js, bundled and minified by
# esbuild (web/tests' package, at the version its lock file holds); the
# worklet and the service worker are minified on their own.
site_src=$root/web/site
bundle() { "$esbuild" --log-level=warning --minify --charset=utf8 "$@"; }
mkdir -p "$out" "$work/scripts"
bundle --bundle --format=esm "$site_src/page.js" --outfile="$work/scripts/page.js"
bundle "$site_src/sound-worklet.js" --outfile="$work/scripts/sound-worklet.js"
bundle "$site_src/sw.js" --outfile="$work/sw.js"
files=("$site_src/index.html" "$site_src/manifest.webmanifest" "$work/scripts/page.js" "$work/scripts/sound-worklet.js"
    "${icons[@]}" "$work"/wasm/intro.js "$work"/wasm/intro.wasm "$work"/wasm/sound.wasm)
# The icons as the manifest names them: icon.png (256 px, the desktop's),
# icon-512.png and icon-maskable.png.
site_name() { local name; name=$(basename "$1"); echo "${name#mirax-}"; }
# Each file is put in place whole: written under a temporary name, renamed.
names=()
for f in "${files[@]}"; do
    name=$(site_name "$f")
    names+=("$name")
    cp "$f" "$out/$name.part"
    mv "$out/$name.part" "$out/$name"
done
# Last, the service worker with the digest of each file in place (a server
# copied in this order never offers a version before its files).
node "$root/web/make_sw.mjs" "$work/sw.js" "$out" "${names[@]}"
echo "build-web: site in $out" >&2
