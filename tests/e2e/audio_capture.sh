#!/bin/bash
# The sound files of mirax-capture in a stock player, and the sound
# options' errors; mirax without an audio device.
set -u
build=$1
capture=$build/apps/mirax-capture
mirax=$build/apps/mirax
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
source "$(dirname "$0")/lib/wait.sh"
# The mean of raw 16-bit samples, rounded to a whole number.
mean_of() { od -An -v -t d2 -w2 "$1" | awk '{ s += $1; n++ } END { printf "%d\n", n ? s / n : 0 }'; }

# A whole pass as WAV and VGM, and Debian's adplay takes the VGM.
"$capture" --frames 4097 --wav "$dir/t.wav" --vgm "$dir/t.vgm" || fail "capture exit $?"
[ "$(soxi -r "$dir/t.wav")" = 49716 ] || fail "WAV rate"
[ "$(soxi -s "$dir/t.wav")" = 2906932 ] || fail "WAV length $(soxi -s "$dir/t.wav") samples, not frames 0..4097"
# The card's coupling lets no DC through: the emulator's own output has a
# mean of about +1,361 over a pass; within 0.1% of full scale here.
sox "$dir/t.wav" -t raw "$dir/t.raw"
mean=$(mean_of "$dir/t.raw")
[ "$mean" -ge -33 ] && [ "$mean" -le 33 ] || fail "the pass has a DC of $mean"
if command -v adplay >/dev/null; then
    adplay -O disk -d "$dir/out.wav" -e nuked --stereo --16bit -f 49716 "$dir/t.vgm" >"$dir/adplay.log" 2>&1 ||
        { cat "$dir/adplay.log"; fail "adplay refused the VGM"; }
    [ -s "$dir/out.wav" ] || fail "adplay wrote nothing"
else
    echo "adplay missing: stock player check skipped"
fi

# The VGM loops only once it holds the tune's whole second pass (frames
# 4097..8192); the loop offset (1Ch) is 0 in a shorter run.
for case in 8191:no 8192:yes; do
    frames=${case%:*}
    "$capture" --frames "$frames" --vgm "$dir/p.vgm" || fail "capture --frames $frames exit $?"
    loop=$(od -An -tu4 -j 28 -N 4 "$dir/p.vgm" | tr -d ' ')
    case ${case#*:}:$loop in
        no:0 | yes:[1-9]*) ;;
        *) fail "--frames $frames: loop offset $loop" ;;
    esac
done

# Bad options: exit 2 and say what is allowed.
expect_usage_error() {
    local pattern=$1
    shift
    "$capture" "$@" >"$dir/out" 2>"$dir/err"
    local rc=$?
    [ $rc = 2 ] || fail "$* gave exit $rc, not 2"
    grep -q -- "$pattern" "$dir/err" || { cat "$dir/err"; fail "$*: no '$pattern' on stderr"; }
}
expect_usage_error "nuked, dosbox, ken, mame" --opl nosuch
expect_usage_error "nuked, dosbox, ken, mame" --opl
expect_usage_error "4000..192000" --rate 3999
expect_usage_error "4000..192000" --rate 192001
expect_usage_error "needs a path" --wav ""
"$capture" --help | grep -q -- "--vgm FILE" || fail "--help has no --vgm"
"$capture" --version | grep -qx "mirax-capture [0-9][0-9.]*" || fail "--version: $("$capture" --version 2>&1)"

# A file that cannot be written: exit 1, a message, no leftovers, and an
# existing target left as it was.
mkdir "$dir/w" "$dir/w/t.wav"
"$capture" --frames 10 --wav "$dir/w/t.wav" 2>"$dir/err"
[ $? = 1 ] || fail "unwritable WAV not exit 1"
grep -q "cannot write $dir/w/t.wav" "$dir/err" || { cat "$dir/err"; fail "no message for the WAV"; }
echo old >"$dir/w/t.vgm"
chmod a-w "$dir/w"
if [ ! -w "$dir/w" ]; then
    "$capture" --frames 10 --vgm "$dir/w/t.vgm" 2>"$dir/err"
    [ $? = 1 ] || fail "unwritable VGM not exit 1"
    [ "$(cat "$dir/w/t.vgm")" = old ] || fail "the old VGM was damaged"
fi
chmod u+w "$dir/w"
[ -z "$(ls "$dir/w" | grep tmp)" ] || fail "temporary files left: $(ls "$dir/w")"

if [ -n "${MIRAX_WITHOUT_PLAYER:-}" ]; then
    echo "mirax is not built (no SDL2 development files): its sound checks skipped"
    echo PASS
    exit 0
fi

# mirax_until CONDITION: runs mirax (with the caller's environment) until
# CONDITION holds or it ends, then closes it with SIGINT, which is Esc; sets
# $rc. A shell starts background jobs with SIGINT ignored; env resets it.
mirax_ended() { ! kill -0 "$pid" 2>/dev/null; }
holds_or_ended() { "$@" || mirax_ended; }
mirax_until() {
    env --default-signal=INT timeout -k 5 "$RUN_LIMIT_S" "$mirax" >/dev/null 2>"$dir/err" &
    pid=$!
    local seen=0
    wait_for holds_or_ended "$@" && seen=1
    kill -INT "$pid" 2>/dev/null
    wait "$pid"
    rc=$?
    [ $seen = 1 ] || fail "mirax: $* did not hold within $WAIT_LIMIT_S s: $(head -3 "$dir/err")"
}
said() { grep -q "$1" "$dir/err"; }
no_video='cannot initialise video\|cannot open a window\|cannot create a renderer'

# mirax with no audio device runs on and says so once (waited for), and
# ends at the close with status 0.
SDL_AUDIODRIVER=nosuchdriver SDL_VIDEODRIVER=offscreen mirax_until said "running without sound\|$no_video"
if said "$no_video"; then
    echo "no offscreen video here: mirax check skipped"
    exit 0
fi
[ $rc = 0 ] || { cat "$dir/err"; fail "mirax exit $rc"; }
[ "$(grep -c "running without sound" "$dir/err")" = 1 ] || { cat "$dir/err"; fail "the no-sound notice is not there once"; }

# Live sound through SDL's file-writing driver: the tune reaches the
# device. The driver writes about as fast as the sound plays; the run ends
# once it holds 2 s (mono, 16 bits, 48 kHz).
live_bytes() { [ "$(stat -c %s "$dir/live.raw" 2>/dev/null || echo 0)" -ge $((2 * 48000 * 2)) ]; }
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/live.raw" SDL_VIDEODRIVER=offscreen mirax_until live_bytes
[ $rc = 0 ] || { cat "$dir/err"; fail "mirax exit $rc"; }
[ -s "$dir/live.raw" ] || { cat "$dir/err"; fail "no live sound"; }
grep -q "running without sound" "$dir/err" && fail "the disk driver was not taken"
loud=$(od -An -v -t d2 -w2 "$dir/live.raw" | awk '$1 > 2000 || $1 < -2000 { n++ } END { print n + 0 }')
[ "$loud" -gt 1000 ] || fail "the live sound is silent ($loud loud samples)"
# Live sound goes through the card's coupling too (about +700 without it).
mean=$(mean_of "$dir/live.raw")
[ "$mean" -ge -150 ] && [ "$mean" -le 150 ] || fail "the live sound has a DC of $mean"
echo PASS
