#!/bin/bash
# mirax-capture --video through ffmpeg: frame rate, lengths and codecs as
# ffprobe sees them, the progress bar only on a terminal, the error without
# ffmpeg, and --screenshot against the indexed frame.
# MIRAX_FULL_VIDEO=1 records the whole 7339-frame run as well, as .mp4 and
# as .webm.
set -u
build=$1
capture=$build/apps/mirax-capture
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || { echo "no ffmpeg: skipped"; exit 77; }

probe() { ffprobe -v error -select_streams "$2" -show_entries "stream=$3" -of default=nw=1:nk=1 "$1"; }

# A recording of frames 0..N: N+1 pictures at 25175000/359200 fps, and the
# sound as long as the picture within one frame.
check_video() {
    local file=$1 frames=$2 vcodec=$3 acodec=$4 size=$5
    [ "$(probe "$file" v:0 codec_name)" = "$vcodec" ] || fail "$file: video codec $(probe "$file" v:0 codec_name)"
    [ "$(probe "$file" a:0 codec_name)" = "$acodec" ] || fail "$file: audio codec $(probe "$file" a:0 codec_name)"
    [ "$(probe "$file" a:0 sample_rate)" = 48000 ] || fail "$file: audio rate"
    [ "$(probe "$file" v:0 width)x$(probe "$file" v:0 height)" = "$size" ] || fail "$file: size"
    local rate
    rate=$(probe "$file" v:0 r_frame_rate)
    if [ "$vcodec" = h264 ]; then
        [ "$rate" = 125875/1796 ] || [ "$rate" = 25175000/359200 ] || fail "$file: frame rate $rate"
    else
        # WebM counts time in milliseconds: the rate it reports is rounded.
        awk -v r="$rate" 'BEGIN { split(r, f, "/"); d = f[1] / f[2] - 25175000 / 359200; exit !(d < 0.001 && d > -0.001) }' ||
            fail "$file: frame rate $rate"
    fi
    local counted
    counted=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
        -of default=nw=1:nk=1 "$file")
    [ "$counted" = $((frames + 1)) ] || fail "$file: $counted pictures, not $((frames + 1))"
    local video audio
    video=$(ffprobe -v error -select_streams v:0 -show_entries packet=pts_time,duration_time -of csv=p=0 "$file" |
        awk -F, '{ end = $1 + $2; if (end > max) max = end } END { printf "%.6f", max }')
    audio=$(ffprobe -v error -select_streams a:0 -show_entries packet=pts_time,duration_time -of csv=p=0 "$file" |
        awk -F, '{ end = $1 + $2; if (end > max) max = end } END { printf "%.6f", max }')
    awk -v v="$video" -v a="$audio" -v n=$((frames + 1)) 'BEGIN {
        want = n * 359200 / 25175000; frame = 359200 / 25175000
        d = v - a; if (d < 0) d = -d
        w = v - want; if (w < 0) w = -w
        exit !(d <= frame && w <= frame) }' ||
        fail "$file: picture ends at $video s, sound at $audio s, frames 0..$frames last $(awk -v n=$((frames + 1)) 'BEGIN { print n * 359200 / 25175000 }') s"
}

# Video frame k is the picture of --screenshot k (the PNG frame k sharply
# scaled to --size) as far as the lossy codec allows (H.264 at 1280x960
# keeps about 36 dB, VP9 at 320x240 about 30); a scaling step that went
# wrong (blurred, shifted, stretched) falls far below.
same_picture() {
    local video=$1 n=$2 shot=$3 least_db=$4
    ffmpeg -v error -y -i "$video" -vf "select=eq(n\,$n)" -frames:v 1 "$dir/decoded$n.png" || fail "cannot decode frame $n"
    local psnr
    psnr=$(compare -metric PSNR "$shot" "$dir/decoded$n.png" null: 2>&1)
    awk -v p="$psnr" -v l="$least_db" 'BEGIN { exit !(p + 0 >= l) }' || fail "$video: frame $n is $psnr dB from its screenshot"
}

# --progress-at-once: a bar would be drawn at once were standard error
# taken for a terminal.
"$capture" --progress-at-once --frames 140 --video "$dir/short.mp4" --screenshot "120:$dir/shot120.png" 2>"$dir/err" ||
    { cat "$dir/err"; fail "mp4 capture exit $?"; }
same_picture "$dir/short.mp4" 120 "$dir/shot120.png" 33
[ -s "$dir/err" ] && { cat "$dir/err"; fail "stderr not a terminal, yet something was written"; }
check_video "$dir/short.mp4" 140 h264 aac 1280x960
[ -z "$(ls "$dir" | grep part)" ] || fail "temporary file left"
# In three stretches (frames 0..46, 47..93, 94..140), joined: the frames on
# both sides of each seam are the screenshots', every picture on its tick.
"$capture" --frames 140 --video-jobs 3 --video "$dir/parts.mp4" --screenshot "46:$dir/p46.png" \
    --screenshot "47:$dir/p47.png" --screenshot "94:$dir/p94.png" 2>"$dir/err" ||
    { cat "$dir/err"; fail "mp4 capture in stretches exit $?"; }
for n in 46 47 94; do same_picture "$dir/parts.mp4" $n "$dir/p$n.png" 33; done
check_video "$dir/parts.mp4" 140 h264 aac 1280x960
ticks=$(ffprobe -v error -select_streams v:0 -show_entries packet=pts -of csv=p=0 "$dir/parts.mp4" | sort -n |
    awk '$1 != (NR - 1) * 1796 { bad++ } END { print NR, bad + 0 }')
[ "$ticks" = "141 0" ] || fail "parts.mp4: pictures off their ticks (count, wrong): $ticks"
[ -z "$(ls "$dir" | grep tmp)" ] || fail "a stretch's temporary file is left: $(ls "$dir")"
# Every split --video-jobs allows joins, a stretch of two frames before a
# longer one too (none is made shorter than three frames).
for split in 4/2 7/3 10/4 20/8; do
    n=${split%/*} jobs=${split#*/}
    "$capture" --frames "$n" --size 64x48 --video-jobs "$jobs" --video "$dir/split.mp4" 2>"$dir/err" ||
        { cat "$dir/err"; fail "--frames $n --video-jobs $jobs: exit $?"; }
    counted=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
        -of default=nw=1:nk=1 "$dir/split.mp4")
    [ "$counted" = $((n + 1)) ] || fail "--frames $n --video-jobs $jobs: $counted pictures, not $((n + 1))"
done
"$capture" --frames 70 --size 320x240 --opl dosbox --video "$dir/short.webm" --screenshot "60:$dir/shot60.png" ||
    fail "webm capture exit $?"
same_picture "$dir/short.webm" 60 "$dir/shot60.png" 27
check_video "$dir/short.webm" 70 vp9 opus 320x240
# WebM joins by stream copy as well: frames 0..23, 24..47, 48..70.
"$capture" --frames 70 --size 320x240 --video-jobs 3 --video "$dir/parts.webm" --screenshot "23:$dir/w23.png" \
    --screenshot "24:$dir/w24.png" 2>"$dir/err" || { cat "$dir/err"; fail "webm capture in stretches exit $?"; }
for n in 23 24; do same_picture "$dir/parts.webm" $n "$dir/w$n.png" 27; done
check_video "$dir/parts.webm" 70 vp9 opus 320x240
# Into a pipe: one piece as ffmpeg makes it, an .mp4 fragmented since it
# cannot be read back; the same frames and sound as a file.
for format in mp4:h264:aac webm:vp9:opus; do
    IFS=: read -r container vcodec acodec <<< "$format"
    "$capture" --frames 70 --size 320x240 --video /dev/stdout --video-format "$container" 2>"$dir/err" |
        cat >"$dir/piped.$container"
    rc=${PIPESTATUS[0]}
    [ "$rc" = 0 ] || { cat "$dir/err"; fail "--video /dev/stdout as $container: exit $rc"; }
    check_video "$dir/piped.$container" 70 "$vcodec" "$acodec" 320x240
done
# The colour tags say what the filter made: BT.601 matrix, limited range,
# from sRGB (BT.709 primaries, the sRGB curve), in one piece, in stretches
# and in VP9 alike.
for file in short.mp4 parts.mp4 short.webm parts.webm; do
    tags=$(ffprobe -v error -select_streams v:0 -show_entries stream=color_space,color_range,color_primaries,color_transfer \
        -of default=nw=1 "$dir/$file" | sort | tr '\n' ' ')
    [ "$tags" = "color_primaries=bt709 color_range=tv color_space=smpte170m color_transfer=iec61966-2-1 " ] ||
        fail "$file: colour tags $tags"
done
if [ "${MIRAX_FULL_VIDEO:-0}" = 1 ]; then
    start=$(date +%s.%N)
    "$capture" --frames 7339 --video "$dir/intro.mp4" || fail "full capture exit $?"
    echo "full 7339-frame mp4: $(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }') s"
    check_video "$dir/intro.mp4" 7339 h264 aac 1280x960
    start=$(date +%s.%N)
    "$capture" --frames 7339 --video "$dir/intro.webm" || fail "full webm capture exit $?"
    echo "full 7339-frame webm: $(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }') s"
    check_video "$dir/intro.webm" 7339 vp9 opus 1280x960
fi

# The progress bar: on a terminal (script gives one), not with --quiet.
# --progress-at-once draws it from the first frame: without it a capture
# that ends within half a second draws none.
script -qec "'$capture' --progress-at-once --frames 300 --size 640x480 --video '$dir/p.mp4'" /dev/null >"$dir/tty" ||
    fail "capture under a terminal failed"
grep -q "300/300 frames .*x real time .* left" "$dir/tty" || { cat -v "$dir/tty"; fail "no progress bar on a terminal"; }
# In stretches, the join is a step of its own after the frames.
script -qec "'$capture' --progress-at-once --frames 900 --size 160x120 --video-jobs 3 --video '$dir/j.mp4'" /dev/null >"$dir/tty" ||
    fail "capture in stretches under a terminal failed"
tr '\r' '\n' <"$dir/tty" | grep -A1000 "900/900 frames" | grep -q "joining 3 stretches and the sound  100%" ||
    { cat -v "$dir/tty"; fail "no join step after the frames"; }
script -qec "'$capture' --quiet --progress-at-once --frames 300 --size 640x480 --video '$dir/q.mp4'" /dev/null >"$dir/tty" ||
    fail "quiet capture under a terminal failed"
[ -s "$dir/tty" ] && { cat -v "$dir/tty"; fail "--quiet still drew"; }

# Without ffmpeg: the message names the package, and nothing was done.
PATH=/nonexistent "$capture" --frames 10 --png "$dir/nothing" --video "$dir/x.mp4" 2>"$dir/err"
rc=$?
[ $rc = 1 ] || fail "missing ffmpeg gave exit $rc, not 1"
grep -q "ffmpeg not found.*Debian's ffmpeg package" "$dir/err" || { cat "$dir/err"; fail "no clear message"; }
[ -e "$dir/nothing" ] && fail "frames were written before the ffmpeg check"
[ -e "$dir/x.mp4" ] && fail "a video without ffmpeg"

# Bad options: exit 2.
for args in "--video $dir/x.avi" "--video $dir/x.mp4 --size 641x480" "--size 100" "--size 0x10" \
    "--screenshot 5:$dir/x.jpg" "--screenshot x:$dir/x.png" "--frames 10 --screenshot 11:$dir/x.png"; do
    # shellcheck disable=SC2086
    "$capture" $args 2>"$dir/err" >/dev/null
    rc=$?
    [ $rc = 2 ] || fail "$args gave exit $rc, not 2"
done

# --screenshot: truecolour at --size, the indexed frame scaled; 640x400 is
# exactly twice, so every pixel is the frame's pixel.
"$capture" --frames 20 --png "$dir/png" --screenshot "12:$dir/s12.png" --size 640x400 --screenshot "0:$dir/s0.png" ||
    fail "screenshot capture exit $?"
for n in 0 12; do
    [ "$(identify -format '%wx%h' "$dir/s$n.png")" = 640x400 ] || fail "screenshot $n size"
    # IHDR: 8 bits per sample, colour type 2 (RGB).
    [ "$(od -An -tu1 -j24 -N2 "$dir/s$n.png" | tr -s ' ')" = " 8 2" ] || fail "screenshot $n is not 8-bit RGB"
    f=$(printf '%s/png/frame-%06d.png' "$dir" "$n")
    convert "$f" -filter point -resize 200% "png24:$dir/want$n.png" || fail "convert $f"
    diff=$(compare -metric AE "$dir/want$n.png" "$dir/s$n.png" null: 2>&1)
    [ "$diff" = 0 ] || fail "screenshot $n differs from its frame in $diff pixels"
done
"$capture" --frames 20 --screenshot "12:$dir/big.png" || fail "default-size screenshot exit $?"
[ "$(identify -format '%wx%h' "$dir/big.png")" = 1280x960 ] || fail "default screenshot size"
echo PASS
