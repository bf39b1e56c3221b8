#!/usr/bin/env bash
# Makes the README's pictures again from a build: a screenshot of a full
# page with the lens, a three-second animated preview of the page melting,
# and the credits screen as text. Usage: scripts/make-readme-pictures.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
capture=$build/apps/mirax-capture
out=$root/docs/pictures
[ -x "$capture" ] || { echo "make-readme-pictures: no $capture (build first)" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "make-readme-pictures: needs Debian's ffmpeg package" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# The first page is finished in frame 910 and held until its melt begins
# in frame 974; frame 950 shows the whole page with the lens below it.
"$capture" --quiet --frames 950 --screenshot "950:$out/screenshot.png" --exit-screen "$out/exit-screen.txt"

# Frames 940..1150: the held page, its melt and the next page starting.
# Doubled by nearest neighbour so the pixels stay sharp; GIF counts in
# hundredths of a second, so 50 frames a second is the closest steady rate.
"$capture" --quiet --frames 1150 --from 940 --png "$work/frames"
ffmpeg -v error -y -framerate 25175000/359200 -start_number 940 -i "$work/frames/frame-%06d.png" \
    -vf "fps=50,scale=iw*2:ih*2:flags=neighbor,split[a][b];[a]palettegen=stats_mode=full[p];[b][p]paletteuse=dither=none" \
    -loop 0 "$out/preview.gif"
ls -l "$out"
