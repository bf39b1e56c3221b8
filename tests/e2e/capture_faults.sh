#!/usr/bin/env bash
# mirax-capture under faults: clashing or unusable outputs are refused before
# the first frame with nothing written; devices, FIFOs and symlinks are
# written through, never replaced; signals, a file size limit and a full
# disk leave no temporary file and no ffmpeg behind.
#
# Usage: capture_faults.sh BUILD_DIR
set -u
build=$(cd "${1:?usage: capture_faults.sh BUILD_DIR}" && pwd)
capture=$build/apps/mirax-capture
fake_ffmpeg=$(cd "$(dirname "$0")/lib" && pwd)/fake-ffmpeg
[ -x "$capture" ] || { echo "FAIL: $capture has not been built"; exit 1; }
work=$(mktemp -d)
mounted=
cleanup() {
    [ -n "$mounted" ] && umount "$mounted"
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
source "$(dirname "$0")/lib/wait.sh"

# expect STATUS MESSAGE ARGS...: runs the capture in a fresh directory $d,
# wants the status, MESSAGE on standard error and (for 1 and 2) nothing
# written in $d.
expect() {
    local status=$1 message=$2
    shift 2
    d=$work/case$((++case_number))
    mkdir "$d"
    (cd "$d" && "$capture" --quiet "$@" > /dev/null 2> "$work/err")
    local rc=$?
    [ "$rc" -eq "$status" ] || fail "$*: status $rc, expected $status ($(cat "$work/err"))"
    [ -z "$message" ] || grep -qF -- "$message" "$work/err" || fail "$*: no '$message' in: $(cat "$work/err")"
    [ -z "$(ls -A "$d" | grep -v '^keep$')" ] || fail "$*: left $(ls -A "$d")"
}
case_number=0

# --- Usage errors, found before the run (status 2) --------------------------
expect 2 "--png and --shadow-png name the same directory" --frames 3 --png D --shadow-png D
expect 2 "--png and --shadow-png name the same directory" --frames 3 --png D --shadow-png ./D/
expect 2 "--wav and --video name the same file" --frames 3 --wav x.mp4 --video x.mp4
expect 2 "--exit-screen and --screenshot 2 name the same file" --frames 3 --screenshot 2:x.png --exit-screen x.png
expect 2 "--wav and --vgm name the same file" --frames 3 --wav a --vgm ./a
expect 2 "unknown exit screen format" --frames 3 --wav t.wav --exit-screen out.jpg
expect 2 "--from 10: the run ends with frame 5" --frames 5 --from 10 --png D
expect 2 "invalid value ' 5' for --frames" --frames ' 5'
expect 2 "invalid value '+5' for --frames" --frames '+5'
expect 2 "--video-jobs is for --video" --frames 3 --video-jobs 2 --wav t.wav
expect 2 "--wav given twice" --frames 3 --wav a.wav --wav b.wav
expect 2 "invalid value '4294967295' for --frames (a whole number from 1 to 4294967294)" --frames 4294967295
expect 2 "invalid value '-1' for --from (a whole number from 0 to 4294967294)" --from -1

# --- Unusable targets (status 1), nothing written -----------------------------
mkdir -p "$work/shared-dir.mp4"
expect 1 "is a directory" --frames 3 --wav t.wav --video "$work/shared-dir.mp4"
expect 1 "cannot write $work/shared-dir.mp4/: is a directory" --frames 3 --wav "$work/shared-dir.mp4/"
expect 1 "No such file or directory" --frames 3 --vgm no/such/dir/t.vgm
expect 1 "not a directory" --frames 3 --wav t.wav --png /dev/null

# --- Devices, FIFOs and symlinks are written through --------------------------
expect 0 "" --frames 3 --wav /dev/null --vgm /dev/null
[ -c /dev/null ] || fail "/dev/null is no longer a character device"
if [ -w /dev/full ]; then
    expect 1 "cannot write /dev/full: No space left on device" --frames 3 --wav /dev/full
    # A help text that never reached its reader is a failure too.
    err=$("$capture" --help 2>&1 > /dev/full)
    rc=$?
    [ "$rc" -eq 1 ] && [[ $err == "mirax-capture: cannot write to standard output: No space left on device" ]] ||
        fail "--help > /dev/full: status $rc, message: $err"
fi
mkfifo "$work/fifo"
cat "$work/fifo" > "$work/from-fifo" &
reader=$!
expect 0 "" --frames 3 --wav "$work/fifo"
wait "$reader"
[ -p "$work/fifo" ] || fail "the FIFO was replaced"
[ "$(head -c 4 "$work/from-fifo")" = RIFF ] || fail "the FIFO's reader got no WAV"
# Standard output as a pipe, under each of its names: /proc's link to a
# pipe reads "pipe:[N]", which is no path.
for name in /dev/stdout /dev/fd/1 /proc/self/fd/1; do
    "$capture" --quiet --frames 10 --wav "$name" 2> "$work/err" | cat > "$work/piped.wav"
    rc=${PIPESTATUS[0]}
    [ "$rc" -eq 0 ] && [ "$(head -c 4 "$work/piped.wav")" = RIFF ] ||
        fail "--wav $name into a pipe: status $rc, $(wc -c < "$work/piped.wav") bytes ($(cat "$work/err"))"
done
# A terminal (a pty of script(1)) takes the bytes as they are written.
if command -v script > /dev/null; then
    script -qec "$capture --quiet --frames 3 --vgm /dev/stdout" "$work/typescript" > /dev/null 2>&1 ||
        fail "--vgm into a terminal: status $?"
    grep -q "Vgm " "$work/typescript" || fail "--vgm into a terminal: the terminal got no VGM"
else
    echo "skipped: a terminal as output (no script)"
fi
# A reader that goes away: the write fails (EPIPE) and is reported, rather
# than SIGPIPE ending the capture. 300 frames' WAV is more than a pipe holds.
(: < "$work/fifo") &
reader=$!
expect 1 "cannot write $work/fifo: Broken pipe" --frames 300 --wav "$work/fifo"
wait "$reader"
echo old > "$work/pointed.vgm"
ln -s pointed.vgm "$work/link.vgm"
expect 0 "" --frames 3 --vgm "$work/link.vgm"
[ -L "$work/link.vgm" ] || fail "the symlink was replaced"
[ "$(head -c 4 "$work/pointed.vgm")" = "Vgm " ] || fail "the file behind the symlink was not written"

# --- A file size limit: a message instead of SIGXFSZ ---------------------------
d=$work/fsize
mkdir "$d"
(cd "$d" && prlimit --fsize=100000 -- "$capture" --quiet --frames 2000 --wav t.wav 2> "$work/err")
rc=$?
[ "$rc" -eq 1 ] || fail "ulimit -f: status $rc, expected 1"
grep -qF "cannot write t.wav: File too large" "$work/err" || fail "ulimit -f: message: $(cat "$work/err")"
[ -z "$(ls -A "$d")" ] || fail "ulimit -f: left $(ls -A "$d")"

# --- A memory limit: tests/e2e/capture_memory_limit.sh ----------------------

# --- Signals: temporary files removed, ffmpeg reaped, 128+N -------------------
# Whether each of the globs GLOBS (separated by spaces) matches in DIR.
all_there() {
    local dir=$1 globs glob
    read -ra globs <<< "$2"
    for glob in "${globs[@]}"; do
        compgen -G "$dir/$glob" > /dev/null || return 1
    done
}
# run_and_signal SIGNAL DIR READY ARGS...: starts the capture in DIR, sends
# the signal once a file matching each glob of READY exists there, wants
# status 128+N and no temporary file left.
run_and_signal() {
    local signal=$1 dir=$2 ready=$3 number
    shift 3
    number=$(kill -l "$signal")
    mkdir "$dir"
    (cd "$dir" && exec env --default-signal=INT "$capture" --quiet "$@" 2> "$work/err") &
    local pid=$!
    wait_for all_there "$dir" "$ready" || fail "$signal $*: $ready did not appear within $WAIT_LIMIT_S s"
    kill -"$signal" "$pid"
    wait "$pid"
    local rc=$?
    [ "$rc" -eq $((128 + number)) ] || fail "$signal $*: status $rc, expected $((128 + number))"
    local left
    left=$(cd "$dir" && find . -name '*tmp*')
    [ -z "$left" ] || fail "$signal $*: left $left"
}
# The WAV is written after the run: a long run's file takes seconds.
run_and_signal INT "$work/sig-wav" "w.wav.tmp*" --frames 36180 --wav w.wav
run_and_signal TERM "$work/sig-png" D/frame-000100.png --frames 100000 --png D
# ffmpeg (a stand-in that reads and never ends) is killed and reaped.
mkdir "$work/bin"
ln -s "$fake_ffmpeg" "$work/bin/ffmpeg"
# The signal comes once the temporary is there and the stand-in has
# started (it writes its PID first).
export FAKE_FFMPEG_PID_FILE=$work/ffmpeg.pid
PATH=$work/bin:$PATH FAKE_FFMPEG_MODE=never-exits FAKE_FFMPEG_PID_FILE=$work/sig-video/ffmpeg.pid \
    run_and_signal TERM "$work/sig-video" "v.webm.tmp* ffmpeg.pid" --frames 100000 --size 4x4 --video v.webm
pid=$(cat "$work/sig-video/ffmpeg.pid" 2> /dev/null)
[ -n "$pid" ] || fail "the stand-in ffmpeg did not start"
[ -n "$pid" ] && kill -0 "$pid" 2> /dev/null && fail "ffmpeg $pid outlived the capture"
# all_reaped WHAT: every ffmpeg named in the PID file has ended.
all_reaped() {
    local pids
    pids=$(cat "$FAKE_FFMPEG_PID_FILE" 2> /dev/null)
    [ "$(echo "$pids" | wc -w)" -ge "${2:-1}" ] || fail "$1: $(echo "$pids" | wc -w) ffmpeg started, expected ${2:-1}"
    for pid in $pids; do
        kill -0 "$pid" 2> /dev/null && fail "$1: ffmpeg $pid outlived the capture"
    done
    rm -f "$FAKE_FFMPEG_PID_FILE"
}
# An .mp4 in three stretches: the signal reaches the three encoders and
# every stretch's temporary, the sound's included.
rm -f "$FAKE_FFMPEG_PID_FILE"
PATH=$work/bin:$PATH FAKE_FFMPEG_MODE=never-exits \
    run_and_signal TERM "$work/sig-stretches" "v.mp4.tmp*-2.mp4" --frames 100000 --size 4x4 --video-jobs 3 --video v.mp4
all_reaped "SIGTERM, three stretches" 3
# ffmpeg that quits early ends the run with status 1 and nothing left, in
# one piece or in stretches (the others are stopped and reaped).
PATH=$work/bin:$PATH FAKE_FFMPEG_MODE=exits-early \
    expect 1 "ffmpeg stopped reading its input" --frames 300 --size 4x4 --video v.webm
PATH=$work/bin:$PATH FAKE_FFMPEG_MODE=exits-early \
    expect 1 "v.mp4: ffmpeg stopped reading its input" --frames 3000 --size 4x4 --video-jobs 3 --video v.mp4
all_reaped "early exit, three stretches" 3
# The stretches are finished but cannot be joined: the joining ffmpeg's
# message, and neither the stretches nor the sound are left.
PATH=$work/bin:$PATH FAKE_FFMPEG_MODE=join-fails \
    expect 1 "v.mp4: ffmpeg failed (exit status 1): file:" --frames 300 --size 4x4 --video-jobs 3 --video v.mp4
all_reaped "failed join" 4

# --- A video folder renamed during the run -----------------------------------
# The temporaries are removed (and the video put in place, where it can
# still be made) through the folder's handle, not by the path that now
# leads nowhere: the new folder holds the video or nothing.
if command -v ffmpeg > /dev/null; then
    for jobs in 3 1; do
        rm -rf "$work/moving" "$work/moved"
        mkdir "$work/moving"
        "$capture" --quiet --frames 2000 --size 640x480 --video-jobs "$jobs" --video "$work/moving/v.mp4" \
            2> "$work/err" &
        pid=$!
        for _ in $(seq 400); do
            compgen -G "$work/moving/v.mp4.tmp*" > /dev/null && break
            sleep 0.05
        done
        compgen -G "$work/moving/v.mp4.tmp*" > /dev/null || fail "renamed folder, $jobs jobs: no temporary appeared"
        mv "$work/moving" "$work/moved"
        wait "$pid"
        rc=$?
        left=$(ls -A "$work/moved")
        case $rc:$left in
            0:v.mp4 | 1:) ;;
            *) fail "renamed folder, $jobs jobs: status $rc, left '$left' ($(cat "$work/err"))" ;;
        esac
    done
else
    echo "skipped: a video folder renamed during the run (no ffmpeg)"
fi
# A signal after the rename: its clean-up too removes through the handle.
rm -rf "$work/moving" "$work/moved"
mkdir "$work/moving"
PATH=$work/bin:$PATH FAKE_FFMPEG_MODE=never-exits \
    "$capture" --quiet --frames 100000 --size 4x4 --video-jobs 3 --video "$work/moving/v.mp4" 2> "$work/err" &
pid=$!
for _ in $(seq 200); do
    all_there "$work/moving" "v.mp4.tmp*-2.mp4 v.mp4.tmp*-sound.raw" && break
    sleep 0.05
done
all_there "$work/moving" "v.mp4.tmp*-2.mp4 v.mp4.tmp*-sound.raw" || fail "renamed folder, SIGTERM: no temporaries appeared"
mv "$work/moving" "$work/moved"
kill -TERM "$pid"
wait "$pid"
rc=$?
[ "$rc" -eq 143 ] || fail "renamed folder, SIGTERM: status $rc, expected 143"
[ -z "$(ls -A "$work/moved")" ] || fail "renamed folder, SIGTERM: left $(ls -A "$work/moved")"
rm -f "$FAKE_FFMPEG_PID_FILE"

# --- Video names that look like options or protocols ------------------------
# They reach ffmpeg as plain file names (with the file: prefix).
if command -v ffmpeg > /dev/null; then
    for name in -x.mp4 d:e/v.webm file:x.mp4; do
        d=$work/name$((++case_number))
        mkdir -p "$d/d:e"
        (cd "$d" && "$capture" --quiet --frames 3 --size 64x48 --video "$name" 2> "$work/err")
        rc=$?
        [ "$rc" -eq 0 ] || fail "--video $name: status $rc ($(cat "$work/err"))"
        [ -s "$d/$name" ] || fail "--video $name: no file under that name: $(cd "$d" && find . -type f)"
        [ -z "$(cd "$d" && find . -name '*.tmp*')" ] || fail "--video $name: a temporary file is left"
    done
else
    echo "skipped: video names (no ffmpeg)"
fi

# --- A full disk (a 1 MiB tmpfs, where this user may mount one) ---------------
disk=$work/disk
mkdir "$disk"
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=1m tmpfs "$disk" 2> /dev/null; then
    mounted=$disk
    for args in "--frames 7339 --wav w.wav" "--frames 400 --png D" "--frames 300 --size 640x480 --video v.webm" \
        "--frames 1500 --size 640x480 --video-jobs 3 --video v.mp4"; do
        rm -rf "${disk:?}"/*
        # shellcheck disable=SC2086
        (cd "$disk" && "$capture" --quiet $args 2> "$work/err")
        rc=$?
        [ "$rc" -eq 1 ] || fail "full disk, $args: status $rc, expected 1"
        grep -q "No space left on device" "$work/err" || fail "full disk, $args: message: $(cat "$work/err")"
        left=$(cd "$disk" && find . -type f | grep -v '^./D/frame-[0-9]*\.png$')
        [ -z "$left" ] || fail "full disk, $args: left $left"
        # A video's message names the video, not a temporary, and says
        # what the export needs.
        case $args in
            *--video*)
                grep -q ": v\.[a-z0-9]*: No space left on device: it needs about [0-9.]* MB free beside it" "$work/err" &&
                    ! grep -q tmp "$work/err" || fail "full disk, $args: message: $(cat "$work/err")" ;;
        esac
    done
    # A video in stretches needs its own size, the largest stretch and the
    # raw sound free, not twice its size: it is made in a file system of
    # 1.75 times its size.
    umount "$disk"
    mounted=
    (cd "$work" && "$capture" --quiet --frames 1500 --size 640x480 --video-jobs 3 --video sized.mp4) ||
        fail "the video to size the disk by"
    video_kib=$(( $(stat -c %s "$work/sized.mp4") / 1024 ))
    if mount -t tmpfs -o size=$((video_kib * 7 / 4))k tmpfs "$disk"; then
        mounted=$disk
        (cd "$disk" && "$capture" --quiet --frames 1500 --size 640x480 --video-jobs 3 --video v.mp4 2> "$work/err") ||
            fail "stretches in 1.75 times the video's size: $(cat "$work/err")"
        [ "$(ls -A "$disk")" = v.mp4 ] || fail "stretches in 1.75 times the video's size: left $(ls -A "$disk")"
    fi
    # The figure a full disk gives is enough: on disks of several sizes the
    # message's figure, and a disk of that size then holds the export.
    if command -v ffmpeg > /dev/null; then
        export_args="--frames 2000 --size 640x480 --video-jobs 3 --video v.mp4"
        for size_mb in 1 4 8 16; do
            [ -n "$mounted" ] && umount "$mounted"
            mounted=
            mount -t tmpfs -o size=${size_mb}m tmpfs "$disk" && mounted=$disk || break
            # shellcheck disable=SC2086
            (cd "$disk" && "$capture" --quiet $export_args 2> "$work/err")
            rc=$?
            figure=$(sed -n 's/.*it needs about \([0-9.]*\) MB free beside it.*/\1/p' "$work/err")
            [ "$rc" -eq 1 ] && [ -n "$figure" ] || { fail "a $size_mb MB disk: status $rc: $(cat "$work/err")"; continue; }
            umount "$disk"
            mounted=
            kib=$(awk -v mb="$figure" 'BEGIN { printf "%d", mb * 1000000 / 1024 + 1 }')
            mount -t tmpfs -o size=${kib}k tmpfs "$disk" && mounted=$disk || break
            # shellcheck disable=SC2086
            (cd "$disk" && "$capture" --quiet $export_args 2> "$work/err") ||
                fail "a $size_mb MB disk asked for $figure MB, which was not enough: $(cat "$work/err")"
        done
    else
        echo "skipped: the full disk's figure (no ffmpeg)"
    fi
else
    echo "skipped: full-disk cases (mounting a tmpfs needs root)"
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "capture faults: all cases passed"
