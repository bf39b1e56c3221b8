#!/usr/bin/env bash
# `cpack -G DEB` makes a Debian package that holds what `cmake --install
# --strip` installs, byte for byte: the programs in /usr/games, the
# compressed manual pages, the copyright and changelog files, the desktop
# entry, the icon and the AppStream metadata. It suggests what the optional
# parts need: ffmpeg for video, DOSBox for the DOS programs.
set -uo pipefail
build=$(cd "$1" && pwd)
for tool in cpack dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed (packages cmake, dpkg-dev)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" > "$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack failed"; }
packages=("$work"/*.deb)
[ ${#packages[@]} = 1 ] && [ -s "${packages[0]}" ] || fail "not one package: $(ls "$work")"
deb=${packages[0]}
[ "$(dpkg-deb -f "$deb" Package)" = mirax ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no library dependencies: $(dpkg-deb -f "$deb" Depends)"
[ "$(dpkg-deb -f "$deb" Suggests)" = "ffmpeg, dosbox" ] || fail "suggests: $(dpkg-deb -f "$deb" Suggests)"

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./||' > "$work/contents"
files=(games/mirax-capture games/hdrstamp share/man/man1/mirax-capture.1.gz share/man/man1/hdrstamp.1.gz
       share/doc/mirax/copyright share/doc/mirax/changelog.gz)
# The window player with its page, menu entry and icon, when it was built.
[ -n "${MIRAX_WITHOUT_PLAYER:-}" ] ||
    files+=(games/mirax share/man/man6/mirax.6.gz share/applications/mirax.desktop
            share/icons/hicolor/256x256/apps/mirax.png share/metainfo/org.example.mirax.metainfo.xml)
for file in "${files[@]}"; do
    grep -qx "usr/$file" "$work/contents" || fail "usr/$file is not in the package"
done
# Nothing beyond what the stripped install puts there, and the same bytes.
cmake --install "$build" --prefix "$work/tree" --strip > /dev/null || fail "cmake --install --strip failed"
(cd "$work/tree" && find . -type f | sed 's|^\./|usr/|' | sort) > "$work/installed"
grep -v '/$' "$work/contents" | sort > "$work/packaged"
diff "$work/installed" "$work/packaged" > "$work/diff" || { cat "$work/diff"; fail "package and install differ"; }
dpkg-deb -x "$deb" "$work/unpacked"
while read -r file; do
    cmp -s "$work/tree/${file#usr/}" "$work/unpacked/$file" || fail "$file differs from the stripped install's"
done < "$work/installed"
echo PASS
