#!/usr/bin/env bash
# Puts Nuked OPL3 (nukedopl.c, nukedopl.h and the licence) from Debian's
# adplug source package into DEST_DIR, the same release of the emulator that
# libadplug, and so mirax-capture, plays the tune with, and prints DEST_DIR.
#
#   web/fetch-nuked.sh [DEST_DIR]
#   web/fetch-nuked.sh --print-archive   # the archive it would use, and stop
#
# The default DEST_DIR is a folder of the cache, $MIRAX_WEB_CACHE
# (default ~/.cache/mirax-web). The system's sources are read from
# MIRAX_APT_ETC (default /etc/apt) and its release from MIRAX_OS_RELEASE
# (default /etc/os-release).
#
# apt-get runs with a source list, lists folder and cache of its own (given
# with -o), so the system's apt configuration is read but never changed. The
# archive is the one the system already uses for its release's main
# component. Nothing happens when DEST_DIR already holds the files.
#
# Every file is checked against its SHA-256 as that release ships it, the
# files fetched and the ones already in DEST_DIR alike: a file that differs
# (a changed archive, a damaged or edited cache) is never used, a cached one
# is fetched again.
set -euo pipefail

ADPLUG_VERSION="2.3.3+dfsg-2"
FILES=(nukedopl.c nukedopl.h)
SHA256SUMS="\
5072efa948253c3592f32d6fbcc3b3485abd10b180e5fe45bbf36a08cb92b2d9  nukedopl.c
1212c2d33c822f7eef9592cf77283bb86081bc3529bc40efc0783484da65c1d1  nukedopl.h
cde11c7b610bccf99e6d61ae4396b711c9d0377e7e156fa572db552489e29912  COPYING
"

[ $# -le 1 ] || { echo "usage: $0 [DEST_DIR | --print-archive]" >&2; exit 2; }
apt_etc=${MIRAX_APT_ETC:-/etc/apt}
print_archive=false
if [ "${1:-}" = --print-archive ]; then
    print_archive=true
    shift
fi
dest=${1:-${MIRAX_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/mirax-web}/nuked-adplug-$ADPLUG_VERSION}
# digests_match DIR [LABEL]: whether DIR holds every file with its digest;
# with LABEL names each one that is missing or differs, as LABEL/FILE.
digests_match() {
    local out
    out=$(cd "$1" 2>/dev/null && printf '%s' "$SHA256SUMS" | sha256sum --check --strict 2>&1) && return 0
    [ -z "${2:-}" ] || printf '%s\n' "$out" | grep -v ': OK$' | grep -v '^sha256sum: WARNING' |
        sed "s|^|fetch-nuked: $2/|" >&2
    return 1
}
if ! $print_archive && [ -d "$dest" ]; then
    if digests_match "$dest"; then
        echo "$dest"
        exit 0
    fi
    if [ -n "$(ls -A "$dest")" ]; then
        digests_match "$dest" "$dest" || true
        echo "fetch-nuked: $dest does not hold adplug $ADPLUG_VERSION's files: fetching them again" >&2
    fi
fi

codename=$(. "${MIRAX_OS_RELEASE:-/etc/os-release}" && echo "${VERSION_CODENAME:-}")
[ -n "$codename" ] || { echo "fetch-nuked: /etc/os-release names no release" >&2; exit 1; }

# The system's archive for "$codename main", from deb822 .sources files or
# one-line .list files, with its signing key.
find_archive() {
    local f
    for f in "$apt_etc"/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk -v suite="$codename" '
            function flush() {
                if (types ~ /(^| )deb( |$)/ && suites ~ ("(^| )" suite "( |$)") &&
                    comps ~ /(^| )main( |$)/ && uri != "") { print uri " " key; found = 1; exit }
                types = suites = comps = uri = key = ""
            }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            tolower($1) == "types:" { $1 = ""; types = $0 " " }
            tolower($1) == "uris:" { uri = $2 }
            tolower($1) == "suites:" { $1 = ""; suites = $0 " " }
            tolower($1) == "components:" { $1 = ""; comps = $0 " " }
            tolower($1) == "signed-by:" { key = $2 }
            END { if (!found) flush() }' "$f" | head -n 1
    done
    for f in "$apt_etc"/sources.list "$apt_etc"/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk -v suite="$codename" '
            $1 != "deb" { next }
            {
                key = ""; i = 2
                if ($2 ~ /^\[/) {
                    for (; i <= NF; ++i) {
                        if ($i ~ /^\[?signed-by=/) { key = $i; sub(/^\[?signed-by=/, "", key); sub(/\]$/, "", key) }
                        if ($i ~ /\]$/) { ++i; break }
                    }
                }
                if ($(i + 1) != suite) next
                for (j = i + 2; j <= NF; ++j) if ($j == "main") { print $i " " key; exit }
            }' "$f" | head -n 1
    done
}
read -r uri key < <(find_archive | head -n 1) || true
[ -n "${uri:-}" ] || { echo "fetch-nuked: no apt source for '$codename main' in $apt_etc" >&2; exit 1; }
key=${key:-/usr/share/keyrings/debian-archive-keyring.gpg}
if $print_archive; then
    echo "$uri $codename $key"
    exit 0
fi
command -v apt-get >/dev/null || { echo "fetch-nuked: needs apt-get (Debian)" >&2; exit 1; }
command -v dpkg-source >/dev/null || { echo "fetch-nuked: needs dpkg-source (install dpkg-dev)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/parts" "$work/lists/partial" "$work/cache/archives/partial" "$work/src"
printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: %s\n' \
    "$uri" "$codename" "$key" > "$work/parts/adplug-source.sources"
apt_options=(
    -o "Dir::Etc::SourceList=/dev/null"
    -o "Dir::Etc::SourceParts=$work/parts"
    -o "Dir::State::Lists=$work/lists"
    -o "Dir::Cache=$work/cache"
    -o "Debug::NoLocking=true"
    -q
)
# As root apt hands downloads to its _apt user, who cannot write the
# private folders.
[ "$(id -u)" -eq 0 ] && apt_options+=(-o "APT::Sandbox::User=root")
apt-get "${apt_options[@]}" update >"$work/update.log" 2>&1 ||
    { cat "$work/update.log" >&2; echo "fetch-nuked: apt-get update of the private source list failed" >&2; exit 1; }
(cd "$work/src" && apt-get "${apt_options[@]}" source "adplug=$ADPLUG_VERSION") >"$work/source.log" 2>&1 ||
    { cat "$work/source.log" >&2; echo "fetch-nuked: apt-get source adplug=$ADPLUG_VERSION failed" >&2; exit 1; }

tree="$work/src/adplug-${ADPLUG_VERSION%-*}"
mkdir -p "$work/files"
for f in "${FILES[@]}"; do
    [ -s "$tree/src/$f" ] || { echo "fetch-nuked: the adplug source has no src/$f" >&2; exit 1; }
    cp "$tree/src/$f" "$work/files/$f"
done
cp "$tree/COPYING" "$work/files/COPYING"
digests_match "$work/files" "adplug-$ADPLUG_VERSION" ||
    { echo "fetch-nuked: adplug $ADPLUG_VERSION from $uri is not the source this build was checked with" >&2; exit 1; }
mkdir -p "$dest"
for f in "${FILES[@]}" COPYING; do
    cp "$work/files/$f" "$dest/$f.part" && mv "$dest/$f.part" "$dest/$f"
done
echo "fetch-nuked: Nuked OPL3 from adplug $ADPLUG_VERSION in $dest" >&2
echo "$dest"
