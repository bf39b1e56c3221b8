#!/usr/bin/env bash
# `cmake --install` into a temporary prefix puts the programs (in games/,
# or where MIRAX_INSTALL_PROGRAM_DIR says), the compressed manual pages, the
# copyright and changelog files, the desktop entry and its icon where a
# desktop finds them, the AppStream metadata where software centres find
# it, and the two DOS programs under share/mirax/dos. A build without the
# window player installs neither its page nor its entry, icon and metadata.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
bindir=$(sed -n 's/^MIRAX_INSTALL_PROGRAM_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")

status=0
expect() {
  if [ ! -s "$prefix/$1" ]; then echo "missing or empty: $1"; status=1; fi
}
programs=(mirax mirax-capture hdrstamp)
pages=(share/man/man6/mirax.6.gz share/man/man1/mirax-capture.1.gz share/man/man1/hdrstamp.1.gz)
metainfo=share/metainfo/org.example.mirax.metainfo.xml
player_files=(share/applications/mirax.desktop share/icons/hicolor/256x256/apps/mirax.png "$metainfo")
if [ -n "${MIRAX_WITHOUT_PLAYER:-}" ]; then
  programs=(mirax-capture hdrstamp)
  for file in "$bindir/mirax" share/man/man6/mirax.6.gz "${player_files[@]}"; do
    [ ! -e "$prefix/$file" ] || { echo "installed without the player: $file"; status=1; }
  done
  pages=(share/man/man1/mirax-capture.1.gz share/man/man1/hdrstamp.1.gz)
  player_files=()
fi
for program in "${programs[@]}"; do
  expect "$bindir/$program"
  [ -x "$prefix/$bindir/$program" ] || { echo "not executable: $bindir/$program"; status=1; }
done
for page in "${pages[@]}"; do
  expect "$page"
  # The page as written in docs/man, compressed.
  source=$(dirname "$0")/../../docs/man/$(basename "$page" .gz)
  gzip -dc "$prefix/$page" | cmp -s - "$source" || { echo "$page is not docs/man's page"; status=1; }
done
expect share/doc/mirax/copyright
expect share/doc/mirax/changelog.gz
for file in "${player_files[@]}"; do expect "$file"; done

# The DOS programs, when the build made them, as built.
for program in mirax.exe hdrstamp.exe; do
  [ -f "$build/dos/$program" ] || continue
  expect "share/mirax/dos/$program"
  cmp -s "$build/dos/$program" "$prefix/share/mirax/dos/$program" || { echo "share/mirax/dos/$program differs from the build's"; status=1; }
done

if [ ${#player_files[@]} != 0 ]; then
  # The entry starts the installed program and names the installed icon.
  grep -qx 'Exec=mirax' "$prefix/share/applications/mirax.desktop" || { echo "desktop entry: wrong Exec"; status=1; }
  grep -qx 'Icon=mirax' "$prefix/share/applications/mirax.desktop" || { echo "desktop entry: wrong Icon"; status=1; }
  # The metadata names the installed entry, and its name and summary.
  entry_value() { sed -n "s/^$1=//p" "$prefix/share/applications/mirax.desktop"; }
  for tag in "launchable type=\"desktop-id\">mirax.desktop<" "name>$(entry_value Name)<" "summary>$(entry_value Comment)<"; do
    grep -qF "<$tag" "$prefix/$metainfo" || { echo "$metainfo: no <$tag"; status=1; }
  done
  # A PNG signature, 256x256.
  head -c 24 "$prefix/share/icons/hicolor/256x256/apps/mirax.png" | od -An -tx1 | tr -d ' \n' \
    | grep -q '^89504e470d0a1a0a0000000d4948445200000100' || { echo "icon: not a 256x256 PNG"; status=1; }
fi
# The manual pages are well-formed roff.
if command -v man >/dev/null; then
  for page in "${pages[@]}"; do
    out=$(MANWIDTH=80 man -l "$prefix/$page" 2>&1 >/dev/null) || { echo "man $page failed"; status=1; }
    [ -z "$out" ] || { echo "man $page: $out"; status=1; }
  done
fi
# The installed capture program runs from the prefix.
"$prefix/$bindir/mirax-capture" --frames 1 >/dev/null || { echo "installed mirax-capture failed"; status=1; }
exit $status
