#!/usr/bin/env bash
# web/fetch-nuked.sh finds the archive of the system's release and main
# component in the apt sources as Debian writes them: deb822 .sources files
# and one-line .list files, with or without a signing key; and it does not
# take files from its cache that are not the release's.
set -euo pipefail
fetch=$(cd "$(dirname "$0")/.." && pwd)/fetch-nuked.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo 'VERSION_CODENAME=bookworm' > "$work/os-release"
DEFAULT_KEY=/usr/share/keyrings/debian-archive-keyring.gpg
failures=0

# check NAME EXPECTED: the archive found in $work/NAME (an apt folder).
check() {
    local name=$1 expected=$2 actual
    actual=$(MIRAX_APT_ETC="$work/$name" MIRAX_OS_RELEASE="$work/os-release" "$fetch" --print-archive 2>&1) || true
    if [ "$actual" != "$expected" ]; then
        echo "FAIL $name: got '$actual', want '$expected'"
        failures=$((failures + 1))
    fi
}
etc() { mkdir -p "$work/$1/sources.list.d"; }

etc deb822
cat > "$work/deb822/sources.list.d/debian.sources" <<'X'
# the security archive first, then the release
Types: deb
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: /keys/security.gpg

Types: deb deb-src
URIs: http://archive.example/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /keys/archive.gpg
X
check deb822 "http://archive.example/debian bookworm /keys/archive.gpg"

etc deb822_no_key
printf 'Types: deb\nURIs: http://archive.example/debian\nSuites: bookworm\nComponents: main\n' \
    > "$work/deb822_no_key/sources.list.d/debian.sources"
check deb822_no_key "http://archive.example/debian bookworm $DEFAULT_KEY"

etc one_line
cat > "$work/one_line/sources.list" <<'X'
# deb http://commented.example/debian bookworm main
deb-src http://source-only.example/debian bookworm main
deb http://archive.example/debian bookworm-updates main
deb [arch=amd64 signed-by=/keys/archive.gpg] http://archive.example/debian bookworm contrib main
X
check one_line "http://archive.example/debian bookworm /keys/archive.gpg"

etc one_line_plain
echo 'deb http://archive.example/debian bookworm main' > "$work/one_line_plain/sources.list.d/extra.list"
check one_line_plain "http://archive.example/debian bookworm $DEFAULT_KEY"

# A deb822 entry without main gives way to a list file that has it.
etc mixed
printf 'Types: deb\nURIs: http://other.example/debian\nSuites: bookworm\nComponents: non-free\n' \
    > "$work/mixed/sources.list.d/other.sources"
echo 'deb http://archive.example/debian bookworm main' > "$work/mixed/sources.list"
check mixed "http://archive.example/debian bookworm $DEFAULT_KEY"

etc none
echo 'deb http://archive.example/debian bookworm-updates main' > "$work/none/sources.list"
check none "fetch-nuked: no apt source for 'bookworm main' in $work/none"

# A cached file that is not the release's (damaged, edited, another
# version) is not used: the files are fetched again, here from no source.
mkdir -p "$work/cache"
for f in nukedopl.c nukedopl.h COPYING; do echo "not $f" > "$work/cache/$f"; done
status=0
out=$(MIRAX_APT_ETC="$work/none" MIRAX_OS_RELEASE="$work/os-release" "$fetch" "$work/cache" 2>"$work/err") ||
    status=$?
if [ "$status" -ne 1 ] || [ -n "$out" ] || ! grep -q "cache/nukedopl.c: FAILED" "$work/err" ||
    ! grep -q "fetching them again" "$work/err"; then
    echo "FAIL a cache with other files: status $status, printed '$out', said: $(cat "$work/err")"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || exit 1
echo "fetch-nuked finds the archive in every layout and refuses files that are not the release's"
