#!/usr/bin/env bash
# hdrstamp.exe in DOSBox, one directory per case, all in one DOSBox run: it
# stamps mirax.exe to exactly the bytes the Linux hdrstamp writes (and again
# to the same bytes), and every refusal leaves the file byte for byte as it
# was, shows its line on the screen and returns the Linux program's code:
# 1 for a refused or missing file, 2 for an argument, 1 on an 8086 or 286
# (the start-up code's own path, taken by the test build hdrstamp-oldcpu.exe);
# a file with the read-only attribute (on a CD-ROM drive, and on a FAT
# floppy image where DOSBox would let the write through) is refused as DOS
# refuses to open it for writing, and left as it was.
set -euo pipefail
BUILD_DIR=$1
source "$(dirname "$0")/dosbox.bash"
require_dosbox
command -v mformat >/dev/null || { echo "SKIPPED: mtools is not installed (Debian package mtools)"; exit 77; }
DOS_STAMP="$BUILD_DIR/dos/hdrstamp.exe"
[ -f "$DOS_STAMP" ] || { echo "SKIPPED: $DOS_STAMP was not built"; exit 77; }
[ -n "$HDRSTAMP" ] || { echo "SKIPPED: the Linux hdrstamp, which gives the expected bytes, is not built"; exit 77; }

C="$WORK/c"
mkdir "$C"
cp "$DOS_STAMP" "$C/hdrstamp.exe"
cp "$BUILD_DIR/dos/hdrstamp-oldcpu.exe" "$C/oldcpu.exe"
cp "$BUILD_DIR/dos/screen.com" "$C/screen.com"

# mz FILE SIZE POINTER: a DOS executable header (6 paragraphs, no
# relocations) over a run of bytes, with the new-header pointer at 3Ch.
mz() {
  head -c "$2" /dev/zero | tr '\0' 'x' > "$1"
  printf 'MZ' | dd of="$1" bs=1 seek=0 conv=notrunc status=none
  printf '\x00\x00\x06\x00' | dd of="$1" bs=1 seek=6 conv=notrunc status=none
  printf "\\x$(printf %02x $(($3 & 255)))\\x$(printf %02x $(($3 >> 8)))\\x00\\x00" |
    dd of="$1" bs=1 seek=60 conv=notrunc status=none
}

# The cases: directory, command line, return code, line on the screen.
CASES=(
  "fits|HDRSTAMP.EXE|0|Modification complete"
  "twice|HDRSTAMP.EXE|0|Modification complete"
  "notmz|HDRSTAMP.EXE|1|hdrstamp: mirax.exe: not an MZ executable (no \"MZ\" signature)"
  "short|HDRSTAMP.EXE|1|hdrstamp: mirax.exe: too short: the stamp needs a file of at least 81 bytes"
  "pe|HDRSTAMP.EXE|1|hdrstamp: mirax.exe: new-style executable"
  "missing|HDRSTAMP.EXE|1|hdrstamp: mirax.exe: no such file"
  "dir|HDRSTAMP.EXE|1|hdrstamp: mirax.exe: is a directory, not an MZ executable"
  "args|HDRSTAMP.EXE other.exe|2|hdrstamp: takes no arguments (it stamps mirax.exe in the current directory): other.exe"
  "oldcpu|OLDCPU.EXE|1|hdrstamp: needs a 386 or later processor"
  "readonly|HDRSTAMP.EXE|1|hdrstamp: mirax.exe: cannot open for reading and writing: Access denied"
  "attrib|HDRSTAMP.EXE|1|hdrstamp: mirax.exe: cannot open for reading and writing: Access denied"
)
for name in fits args oldcpu; do mkdir "$C/$name" && cp "$DOS_EXE" "$C/$name/mirax.exe"; done
# DOSBox gives every file of a CD-ROM drive the read-only attribute: the
# program runs in D:\, its return code and screen go to C:\readonly.
mkdir "$C/readonly" "$WORK/ro" && cp "$DOS_EXE" "$WORK/ro/mirax.exe"
mkdir "$C/twice" && cp "$DOS_EXE" "$C/twice/mirax.exe" && stamp "$C/twice"
mkdir "$C/notmz" && printf 'hello, world\r\n' > "$C/notmz/mirax.exe"
mkdir "$C/short" && mz "$C/short/mirax.exe" 80 0
mkdir "$C/pe" && mz "$C/pe/mirax.exe" 300 200 && printf 'PE\x00\x00' | dd of="$C/pe/mirax.exe" bs=1 seek=200 conv=notrunc status=none
# A file with the read-only attribute on a FAT floppy image, which DOSBox
# would open for writing as DOS proper does not: the program runs in A:\.
mkdir "$C/attrib"
mformat -C -f 1440 -i "$WORK/floppy.img" ::
mcopy -i "$WORK/floppy.img" "$DOS_EXE" ::/MIRAX.EXE
mattrib -i "$WORK/floppy.img" +r ::/MIRAX.EXE
mkdir "$C/missing"
mkdir -p "$C/dir/mirax.exe"
for name in fits twice notmz short pe args oldcpu; do cp "$C/$name/mirax.exe" "$WORK/$name.before"; done
cp "$DOS_EXE" "$WORK/readonly.before"

# Each case: a clear screen, the program in its directory, its return
# code in RC.TXT and the screen it left in SCREEN.BIN, both in C:\NAME.
{
  printf '@echo off\r\nmount d %s -t cdrom\r\nimgmount a %s -t floppy\r\n' "$WORK/ro" "$WORK/floppy.img"
  for entry in "${CASES[@]}"; do
    IFS='|' read -r name command _ _ <<<"$entry"
    printf 'cd \\%s\r\n' "$name"
    [ "$name" != readonly ] || printf 'd:\r\n'
    [ "$name" != attrib ] || printf 'a:\r\n'
    printf 'cls\r\nC:\\%s\r\n' "$command"
    printf 'if errorlevel 3 goto rc3%s\r\nif errorlevel 2 goto rc2%s\r\nif errorlevel 1 goto rc1%s\r\n' "$name" "$name" "$name"
    for rc in 0 1 2 3; do
      printf ':rc%s%s\r\necho RC=%s > C:\\%s\\RC.TXT\r\ngoto done%s\r\n' "$rc" "$name" "$rc" "$name" "$name"
    done
    printf ':done%s\r\nc:\r\nC:\\SCREEN.COM\r\ncd \\\r\n' "$name"
  done
} > "$C/RUN.BAT"
status=0
dosbox_run "$C" 20000 60 || status=$?
[ "$status" -ne 124 ] || { echo "FAIL: DOSBox did not finish"; exit 1; }

# The text of a screen dump: every other byte of the first 4000, the 25
# rows of 80 one after the other, so that a wrapped line reads whole.
screen_text() { head -c 4000 "$1" | od -An -v -tu1 -w2 | awk '{ printf "%c", $1 }'; }

# The Linux hdrstamp's result on the same file.
mkdir "$WORK/linux" && cp "$DOS_EXE" "$WORK/linux/mirax.exe" && stamp "$WORK/linux"

failures=0
for entry in "${CASES[@]}"; do
  IFS='|' read -r name command rc line <<<"$entry"
  fail=0
  got=$(tr -d '\r ' < "$C/$name/RC.TXT" 2>/dev/null || echo missing)
  [ "$got" = "RC=$rc" ] || { echo "FAIL: $name: return code $got, want $rc"; fail=1; }
  screen_text "$C/$name/SCREEN.BIN" | grep -qF -- "$line" ||
    { echo "FAIL: $name: the screen lacks: $line"; screen_text "$C/$name/SCREEN.BIN" | fold -w 80 | grep -v '^ *$'; fail=1; }
  case $name in
    fits|twice) cmp "$WORK/linux/mirax.exe" "$C/$name/mirax.exe" || { echo "FAIL: $name: bytes differ from the Linux stamp"; fail=1; } ;;
    missing) ! ls "$C/missing" | grep -qix 'mirax.exe' || { echo "FAIL: missing: a mirax.exe appeared"; fail=1; } ;;
    dir) [ -d "$C/dir/mirax.exe" ] || { echo "FAIL: dir: the directory is gone"; fail=1; } ;;
    readonly) cmp "$WORK/readonly.before" "$WORK/ro/mirax.exe" || { echo "FAIL: readonly: the file changed"; fail=1; } ;;
    attrib)
      mcopy -n -i "$WORK/floppy.img" ::/MIRAX.EXE "$WORK/attrib.after"
      cmp "$DOS_EXE" "$WORK/attrib.after" || { echo "FAIL: attrib: the file changed"; fail=1; }
      mattrib -i "$WORK/floppy.img" ::/MIRAX.EXE | grep -q '^ *A* *R' || { echo "FAIL: attrib: the attribute is gone"; fail=1; } ;;
    *) cmp "$WORK/$name.before" "$C/$name/mirax.exe" || { echo "FAIL: $name: the file changed"; fail=1; } ;;
  esac
  [ "$fail" -ne 0 ] || echo "$name: as expected"
  failures=$((failures + fail))
done
exit $((failures > 0))
