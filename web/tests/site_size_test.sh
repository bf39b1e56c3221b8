#!/usr/bin/env bash
# The site's code (the page, its scripts, the manifest and the WebAssembly
# modules), each file gzipped on its own (as a server sends it), must be no
# larger than the DOS program it stands in for. The icons are listed apart.
#
#   web/tests/site_size_test.sh SITE_DIR MIRAX_EXE
set -euo pipefail
site=$1
exe=$2
[ -f "$site/index.html" ] || { echo "SKIPPED: the site was not built (see the test web.site)"; exit 77; }
[ -f "$exe" ] || { echo "SKIPPED: $exe was not built"; exit 77; }
total=0
icons=0
for file in "$site"/*; do
    size=$(gzip -c "$file" | wc -c)
    printf '%-22s %7d\n' "$(basename "$file")" "$size"
    case $file in
        *.png) icons=$((icons + size)) ;;
        *) total=$((total + size)) ;;
    esac
done
limit=$(stat -c %s "$exe")
echo "site's code gzipped: $total bytes (icons apart: $icons); mirax.exe: $limit bytes"
[ "$total" -le "$limit" ] || { echo "FAIL: the site's code gzipped is larger than mirax.exe" >&2; exit 1; }
