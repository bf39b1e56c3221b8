#!/usr/bin/env bash
# `cpack -G DEB` makes a Debian package that holds what `cmake --install`
# installs: the programs, the manual pages, the desktop entry and the icon.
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

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./||' > "$work/contents"
programs=(mirax mirax-capture hdrstamp)
[ -z "${MIRAX_WITHOUT_PLAYER:-}" ] || programs=(mirax-capture hdrstamp)
for program in "${programs[@]}"; do
    grep -qx "usr/bin/$program" "$work/contents" || fail "usr/bin/$program is not in the package"
done
for file in share/man/man6/mirax.6 share/man/man1/mirax-capture.1 share/man/man1/hdrstamp.1 \
            share/applications/mirax.desktop share/icons/hicolor/256x256/apps/mirax.png; do
    grep -qx "usr/$file" "$work/contents" || fail "usr/$file is not in the package"
done
# Nothing beyond what the install puts there.
cmake --install "$build" --prefix "$work/tree" > /dev/null || fail "cmake --install failed"
(cd "$work/tree" && find . -type f | sed 's|^\./|usr/|' | sort) > "$work/installed"
grep -v '/$' "$work/contents" | sort > "$work/packaged"
diff "$work/installed" "$work/packaged" > "$work/diff" || { cat "$work/diff"; fail "package and install differ"; }
echo PASS
