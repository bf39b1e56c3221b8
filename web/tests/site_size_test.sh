#!/usr/bin/env bash
# The site's code (HTML, scripts, manifest, wasm), each file gzipped on its
# own (as a server sends it), must stay smaller than the DOS program it
# stands in for; the icons count apart.
#
#   web/tests/site_size_test.sh SITE_DIR MIRAX_EXE
set -euo pipefail
site=$1
exe=$2
[ -f "$site/index.html" ] || { echo "SKIPPED: the site was not built (see the test web.site)"; exit 77; }
[ -f "$exe" ] || { echo "SKIPPED: $exe was not built"; exit 77; }
total=0
for file in "$site"/*; do
    case $file in *.png) continue ;; esac
    size=$(gzip -c "$file" | wc -c)
    printf '%-22s %7d\n' "$(basename "$file")" "$size"
    total=$((total + size))
done
limit=$(stat -c %s "$exe")
echo "site's code gzipped: $total bytes; mirax.exe: $limit bytes"
[ "$total" -lt "$limit" ] || { echo "FAIL: the gzipped site is not smaller than mirax.exe" >&2; exit 1; }
