#!/usr/bin/env bash
# The checkers that distributions run find nothing: lintian (pedantic, with
# info and experimental tags) on the package that `cpack -G DEB` makes,
# mandoc on the manual pages as written and as packaged,
# desktop-file-validate on the desktop entry as written and as packaged, and
# appstreamcli (pedantic) on the packaged AppStream metadata.
# A build without glibc's checked functions (sanitizer or debug builds)
# is spared the one tag that says so; see docs/packaging.md.
set -uo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
for tool in lintian mandoc desktop-file-validate appstreamcli cpack dpkg-deb; do
    command -v "$tool" > /dev/null ||
        { echo "SKIP: $tool is not installed (packages lintian, mandoc, desktop-file-utils, appstream, cmake, dpkg-dev)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
finding() { echo "FAIL: $*"; status=1; }
# Runs a checker; anything it prints, or a failure, is a finding.
check() {
    local what=$1
    shift
    "$@" > "$work/out" 2>&1
    local rc=$?
    if [ $rc != 0 ] || [ -s "$work/out" ]; then
        cat "$work/out"
        finding "$what (exit $rc)"
    fi
}

cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" > "$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; echo "FAIL: cpack failed"; exit 1; }
packages=("$work"/*.deb)
[ ${#packages[@]} = 1 ] && [ -s "${packages[0]}" ] || { echo "FAIL: not one package: $(ls "$work")"; exit 1; }
deb=${packages[0]}
dpkg-deb -x "$deb" "$work/root"

cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
suppress=()
if [ "$(cache MIRAX_SANITIZE)" = ON ] || [ "$(cache CMAKE_BUILD_TYPE)" = Debug ]; then
    suppress=(--suppress-tags hardening-no-fortify-functions)
fi
# lintian says on standard error when it runs as root; its tags go to
# standard output, and --fail-on turns any of them into a failure.
lintian --pedantic --display-info --display-experimental --tag-display-limit 0 \
    --fail-on error,warning,info,pedantic,experimental "${suppress[@]}" "$deb" > "$work/lintian" 2> "$work/lintian.err"
rc=$?
if [ $rc != 0 ] || [ -s "$work/lintian" ]; then
    cat "$work/lintian" "$work/lintian.err"
    finding "lintian on $(basename "$deb") (exit $rc)"
fi

for page in "$source_dir"/docs/man/*.[1-9] "$work"/root/usr/share/man/man*/*; do
    check "mandoc on ${page#"$work/root/"}" mandoc -T lint -W all "$page"
done
[ -n "$(find "$work/root/usr/share/man" -type f)" ] || finding "no manual page in the package"

entries=("$source_dir/data/mirax.desktop")
# A build without the window player packages no entry.
[ -n "${MIRAX_WITHOUT_PLAYER:-}" ] || entries+=("$work/root/usr/share/applications/mirax.desktop")
for entry in "${entries[@]}"; do
    [ -f "$entry" ] || { finding "no desktop entry $entry"; continue; }
    check "desktop-file-validate on ${entry#"$work/root/"}" desktop-file-validate "$entry"
done

# appstreamcli checks the metadata in the unpacked tree, the desktop entry
# it names as launchable included. Its YAML report is empty when it finds
# nothing, hints included; it fetches nothing (the metadata names no URL).
if [ -z "${MIRAX_WITHOUT_PLAYER:-}" ]; then
    metainfo=("$work"/root/usr/share/metainfo/*.metainfo.xml)
    if [ ${#metainfo[@]} = 1 ] && [ -f "${metainfo[0]}" ]; then
        check "appstreamcli on the package's ${metainfo[0]#"$work/root/"}" \
            appstreamcli validate-tree --pedantic --no-net --format yaml "$work/root"
    else
        finding "not one AppStream metadata file in the package"
    fi
fi

[ $status = 0 ] && echo PASS
exit $status
