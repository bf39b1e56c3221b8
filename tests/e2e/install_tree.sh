#!/usr/bin/env bash
# `cmake --install` into a temporary prefix puts the programs, the manual
# pages, the desktop entry and its icon where a desktop finds them, and the
# two DOS programs under share/mirax/dos.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
expect() {
  if [ ! -s "$prefix/$1" ]; then echo "missing or empty: $1"; status=1; fi
}
programs=(mirax mirax-capture hdrstamp)
[ -z "${MIRAX_WITHOUT_PLAYER:-}" ] || programs=(mirax-capture hdrstamp)
for program in "${programs[@]}"; do
  expect "bin/$program"
  [ -x "$prefix/bin/$program" ] || { echo "not executable: bin/$program"; status=1; }
done
expect share/man/man6/mirax.6
expect share/man/man1/mirax-capture.1
expect share/man/man1/hdrstamp.1
expect share/applications/mirax.desktop
expect share/icons/hicolor/256x256/apps/mirax.png

# The DOS programs, when the build made them, as built.
for program in mirax.exe hdrstamp.exe; do
  [ -f "$build/dos/$program" ] || continue
  expect "share/mirax/dos/$program"
  cmp -s "$build/dos/$program" "$prefix/share/mirax/dos/$program" || { echo "share/mirax/dos/$program differs from the build's"; status=1; }
done

# The entry starts the installed program and names the installed icon.
grep -qx 'Exec=mirax' "$prefix/share/applications/mirax.desktop" || { echo "desktop entry: wrong Exec"; status=1; }
grep -qx 'Icon=mirax' "$prefix/share/applications/mirax.desktop" || { echo "desktop entry: wrong Icon"; status=1; }
# A PNG signature, 256x256.
head -c 24 "$prefix/share/icons/hicolor/256x256/apps/mirax.png" | od -An -tx1 | tr -d ' \n' \
  | grep -q '^89504e470d0a1a0a0000000d4948445200000100' || { echo "icon: not a 256x256 PNG"; status=1; }
# The manual pages are well-formed roff.
if command -v man >/dev/null; then
  for page in share/man/man6/mirax.6 share/man/man1/mirax-capture.1 share/man/man1/hdrstamp.1; do
    out=$(MANWIDTH=80 man -l "$prefix/$page" 2>&1 >/dev/null) || { echo "man $page failed"; status=1; }
    [ -z "$out" ] || { echo "man $page: $out"; status=1; }
  done
fi
# The installed capture program runs from the prefix.
"$prefix/bin/mirax-capture" --frames 1 >/dev/null || { echo "installed mirax-capture failed"; status=1; }
exit $status
