# Shared by the DOS tests: finds the programs and runs DOSBox headless.
# Source it with BUILD_DIR set; it exits 77 (skipped) when mirax.exe was not
# built, and require_dosbox does the same when DOSBox is absent.

BUILD_DIR=$(cd "$BUILD_DIR" && pwd)
DOS_EXE="$BUILD_DIR/dos/mirax.exe"
DOS_PROBE="$BUILD_DIR/dos/mirax-probe.exe"
DOS_DIFF="$BUILD_DIR/tests/mirax-dos-diff"
CAPTURE="$BUILD_DIR/apps/mirax-capture"
HDRSTAMP="$BUILD_DIR/stamper/hdrstamp"
[ -x "$HDRSTAMP" ] || HDRSTAMP=""
if [ ! -f "$DOS_EXE" ]; then
  echo "SKIPPED: $DOS_EXE was not built (needs g++ -m16, as, ld -m elf_i386)"
  exit 77
fi

require_dosbox() {
  if ! command -v dosbox >/dev/null 2>&1; then
    echo "SKIPPED: dosbox is not installed (Debian package dosbox)"
    exit 77
  fi
}

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# Writes the allocation words that the distributor's stamp puts at offset 10
# (13EAh minimum, 15EAh maximum paragraphs): with hdrstamp when it is built,
# otherwise directly, so the intro gets its memory either way.
# DOSBox finds the lower-case file name that hdrstamp uses.
stamp() {  # stamp DIR (holding mirax.exe)
  if [ -n "$HDRSTAMP" ]; then
    (cd "$1" && "$HDRSTAMP" >/dev/null)
  else
    printf '\xea\x13\xea\x15' | dd of="$1/mirax.exe" bs=1 seek=10 conv=notrunc status=none
  fi
}

# dosbox_conf FILE CYCLES: a configuration with a fixed cycles setting (or
# DOSBox's own processor settings, core=auto and cycles=auto, for CYCLES
# "auto"), the AdLib on, screenshots into $WORK/captures and nothing in
# [autoexec].
dosbox_conf() {
  local core=normal cycles="fixed $2"
  [ "$2" != auto ] || { core=auto cycles=auto; }
  cat > "$1" <<CONF
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=16
captures=$WORK/captures
[render]
frameskip=0
[cpu]
core=$core
cputype=auto
cycles=$cycles
[sblaster]
oplmode=auto
[speaker]
pcspeaker=false
[autoexec]
CONF
}

# dosbox_run DIR CYCLES SECONDS: mounts DIR as C:, runs RUN.BAT, exits.
# Returns 124 when DOSBox had to be stopped after SECONDS.
dosbox_run() {
  local dir=$1 cycles=$2 seconds=$3
  dosbox_conf "$dir.conf" "$cycles"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir.raw" SDL_DISKAUDIODELAY=23 \
    timeout "$seconds" dosbox -conf "$dir.conf" -c "mount c $dir" -c "c:" -c "call RUN.BAT" -c exit \
    >"$dir.log" 2>&1
}

# A batch line that runs a program and records its return code in FILE.
run_and_record() {  # run_and_record "COMMAND LINE" FILE
  printf '%s\r\nif errorlevel 1 goto bad%s\r\necho RC=0 > %s\r\ngoto end%s\r\n:bad%s\r\necho RC=FAIL > %s\r\n:end%s\r\n' \
    "$1" "$2" "$2" "$2" "$2" "$2" "$2"
}

# timing_field TEXT KEY: the value after KEY in the probe's TIMING.TXT line
# ("frames 300 overruns 0 max_work_ticks ...").
timing_field() { echo "$1" | awk -v k="$2" '{ for (i = 1; i < NF; ++i) if ($i == k) print $(i + 1) }'; }
