#!/usr/bin/env bash
# Two packages of one commit are the same bytes, wherever and whenever they
# are made. The script builds the sources (in git, a copy of them with the
# last commit's time) twice, as a user would package them (the default
# build type, without the tests), in two folders of different names: the
# second build's files are all given a later time, and its cpack runs under
# a clock years ahead (faketime), another time zone and the umask 002 of
# many desktop users, into another output folder. Neither run has
# SOURCE_DATE_EPOCH set:
# the time in both is the last commit's (or the changelog's, outside git).
# A third run, with SOURCE_DATE_EPOCH set and a umask of 077, gets exactly
# that time, and the same modes as the first. The build under test gives
# only its generator and compiler: a sanitizer build is not one to package
# (docs/packaging.md).
set -uo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd -P)
for tool in cpack dpkg-deb dpkg-shlibdeps faketime; do
    command -v "$tool" > /dev/null ||
        { echo "SKIP: $tool is not installed (packages cmake, dpkg-dev, faketime)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# In git, the packages are made from a copy of the tree as it is now
# (committed or not) in a repository of its own, whose one commit has the
# time of the tree's last commit: the time is read when each package is
# made, minutes apart, and a commit made in the tree meanwhile (by whoever
# works there while the suite runs) would give the two packages two times.
if [ "$(git -C "$source_dir" rev-parse --show-toplevel 2> /dev/null)" = "$source_dir" ]; then
    copy=$work/source
    mkdir "$copy"
    commit_time=$(git -C "$source_dir" log -1 --format=%ct) || fail "cannot read the last commit's time"
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
        tar --null -T - --ignore-failed-read -c -f -) 2> /dev/null | tar -x -C "$copy" ||
        fail "cannot copy the sources"
    git -C "$copy" init -q &&
        git -C "$copy" add -A &&
        GIT_AUTHOR_DATE="@$commit_time" GIT_COMMITTER_DATE="@$commit_time" \
            git -C "$copy" -c user.name=test -c user.email=test@mirax.invalid -c commit.gpgsign=false commit -q -m copy ||
        fail "cannot commit the copy of the sources"
    source_dir=$copy
fi

# package NAME [COMMAND...] makes the package into $work/NAME with cpack
# from $config, run under COMMAND, and sets `deb` to its path.
package() {
    local name=$1
    shift
    mkdir "$work/$name"
    "$@" cpack -G DEB -B "$work/$name" --config "$config" > "$work/$name.log" 2>&1 ||
        { cat "$work/$name.log"; fail "cpack ($name) failed"; }
    local debs=("$work/$name"/*.deb)
    [ ${#debs[@]} = 1 ] && [ -s "${debs[0]}" ] || fail "not one package in $name: $(ls "$work/$name")"
    deb=${debs[0]}
}
# build_tree FOLDER configures and builds the sources there.
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
options=(-G "$(cache CMAKE_GENERATOR)" "-DCMAKE_CXX_COMPILER=$(cache CMAKE_CXX_COMPILER)"
         -DMIRAX_TESTS=OFF -DMIRAX_BENCHMARKS=OFF)
build_tree() {
    cmake -S "$source_dir" -B "$1" "${options[@]}" > "$1.configure.log" 2>&1 ||
        { cat "$1.configure.log"; fail "configuring $1 failed"; }
    cmake --build "$1" -j 4 > "$1.build.log" 2>&1 || { tail -n 30 "$1.build.log"; fail "building $1 failed"; }
}

build_tree "$work/one"
config=$work/one/CPackConfig.cmake
package first env -u SOURCE_DATE_EPOCH
first=$deb

build_tree "$work/second-build"
# Later than the sources, so that cpack's pre-install step finds it built.
find "$work/second-build" -exec touch -h -d '2030-02-03 04:05:06' {} +
config=$work/second-build/CPackConfig.cmake
(umask 002 && package again env -u SOURCE_DATE_EPOCH TZ=Pacific/Kiritimati faketime '2031-07-08 09:10:11') ||
    exit 1
deb=$(echo "$work"/again/*.deb)
again=$deb

if ! cmp -s "$first" "$again"; then
    cmp "$first" "$again"
    for deb in "$first" "$again"; do
        mkdir -p "$deb.tree" && dpkg-deb -R "$deb" "$deb.tree"
        dpkg-deb --fsys-tarfile "$deb" | tar -t -v --full-time > "$deb.list"
    done
    diff "$first.list" "$again.list"
    diff -r "$first.tree" "$again.tree"
    fail "the two packages differ (diffoscope shows how)"
fi

# The time in the package: the last commit's, or outside git the
# changelog's latest entry.
if [ "$(git -C "$source_dir" rev-parse --show-toplevel 2> /dev/null)" = "$source_dir" ]; then
    expected=$(git -C "$source_dir" log -1 --format=%ct)
else
    expected=$(date -u -d "$(sed -n 's/^ -- .*>  //p' "$source_dir/data/debian/changelog" | head -n 1)" +%s)
fi
stamp() { TZ=UTC date -d "@$1" '+%Y-%m-%d %H:%M:%S'; }
listing() { dpkg-deb "$2" "$1" | TZ=UTC tar -t -v --full-time; }
times() { listing "$1" --fsys-tarfile | awk '{ print $4 " " $5 }' | sort -u; }
[ "$(times "$first")" = "$(stamp "$expected")" ] ||
    fail "the files' times are $(times "$first" | tr '\n' ' '), not $(stamp "$expected")"

# A time the caller sets is the one in the package; a private umask makes
# no file or folder of it private.
(umask 077 && package set env SOURCE_DATE_EPOCH=1234567890) || exit 1
set_time=$(echo "$work"/set/*.deb)
[ "$(times "$set_time")" = "$(stamp 1234567890)" ] ||
    fail "with SOURCE_DATE_EPOCH=1234567890 the files' times are $(times "$set_time" | tr '\n' ' ')"
for archive in --ctrl-tarfile --fsys-tarfile; do
    diff <(listing "$first" $archive | awk '{ print $1, $2, $3, $6 }') \
         <(listing "$set_time" $archive | awk '{ print $1, $2, $3, $6 }') ||
        fail "under umask 077 the modes differ ($archive)"
done
echo PASS
