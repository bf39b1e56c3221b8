#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing mirax
# need (the web checks drive Chromium and Firefox, and give Firefox a
# private PulseAudio to play into), and what the web site's build and
# checks need besides: the Nuked OPL3 source from Debian's adplug source
# package and the node packages of web/tests. What is already present is
# left alone. With --run, only what building and running the programs
# needs (see usage below).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  cat <<'USAGE'
usage: scripts/install-deps.sh [--run | --help]

Installs, with apt-get (through sudo when not run as root), the Debian
packages that are not there yet, then the node packages of web/tests and
web/lighthouse (npm ci) and the Nuked OPL3 source for the web page.

  --run    only what building and running the programs needs (mirax,
           mirax-capture, hdrstamp and mirax.exe, configured with
           -DMIRAX_TESTS=OFF -DMIRAX_BENCHMARKS=OFF): the compiler, CMake,
           SDL2, AdPlug, libsndfile, libpng and the console font; no
           browsers, emscripten, test tools or node packages. (The video
           of mirax-capture --video needs ffmpeg, and mirax.exe runs in
           dosbox: both come without --run.)
  --help   this text
USAGE
}
only_run=0
case ${1:-} in
  "") ;;
  --run) only_run=1 ;;
  --help | -h) usage; exit 0 ;;
  *) usage >&2; exit 2 ;;
esac
[ $# -le 1 ] || { usage >&2; exit 2; }

# What the configure requires (pkg-config with adplug and sndfile, libpng,
# the compiler; SDL2 for mirax, X11 and alsa for its window guard and quiet
# sound library, libpulse for the sound server's latency, the console font
# and zlib for the text screens' PNGs) and what the build runs (make,
# gzip, date and dd, which every system has).
run_packages=(
  cmake g++ make pkg-config
  libsdl2-dev libasound2-dev libpulse-dev libx11-dev libpng-dev zlib1g-dev libadplug-dev libsndfile1-dev
  console-setup-linux
)
packages=("${run_packages[@]}")
[ "$only_run" = 1 ] || packages+=(
  ninja-build dpkg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool imagemagick x11-apps procps
  adplay sox dosbox mtools clang clang-format ffmpeg
  emscripten chromium firefox-esr pulseaudio
  lintian mandoc desktop-file-utils appstream faketime
  python3-numpy
)
# The machines come with Node.js; elsewhere Debian's serves.
if [ "$only_run" = 0 ]; then
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "install-deps: need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
    sudo=sudo
  fi
  echo "install-deps: installing ${missing[*]}" >&2
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

[ "$only_run" = 0 ] || exit 0

# The web checks drive both browsers through puppeteer-core, at the version the
# lock file holds (it downloads no browser); the same packages hold the
# site's bundler (esbuild) and ESLint.
tests=$root/web/tests
if [ ! -f "$tests/node_modules/.package-lock.json" ] ||
   [ "$tests/package-lock.json" -nt "$tests/node_modules/.package-lock.json" ]; then
  echo "install-deps: npm ci in web/tests" >&2
  (cd "$tests" && npm ci --no-audit --no-fund --loglevel=error)
fi
# Lighthouse for web.lighthouse, a package of its own (its lock file pins it).
audit=$root/web/lighthouse
if [ ! -f "$audit/node_modules/.package-lock.json" ] ||
   [ "$audit/package-lock.json" -nt "$audit/node_modules/.package-lock.json" ]; then
  echo "install-deps: npm ci in web/lighthouse" >&2
  (cd "$audit" && npm ci --no-audit --no-fund --loglevel=error)
fi
# The sound emulator of the web site, kept where scripts/build-web.sh looks.
"$root/web/fetch-nuked.sh" >/dev/null
