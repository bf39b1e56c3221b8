#!/usr/bin/env bash
# Audits the built web site with Lighthouse (web/lighthouse, a package of
# its own at a pinned version, installed here by `npm ci` when missing) in
# headless Chromium, mobile and desktop: fails unless accessibility and
# best practices score 100, performance at least 98, the layout shift is 0,
# and Chromium finds the page installable (web/lighthouse/audit.mjs).
#
#   scripts/lighthouse-web.sh SITE_DIR [REPORT_DIR]
#
# REPORT_DIR, if given, gets Lighthouse's whole reports as JSON.
set -euo pipefail
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 SITE_DIR [REPORT_DIR]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
site=$(cd "$1" && pwd)
[ -f "$site/index.html" ] || { echo "lighthouse-web: no site in $site (scripts/build-web.sh $site)" >&2; exit 1; }
reports=()
if [ $# -eq 2 ]; then
  mkdir -p "$2"
  reports=("$(cd "$2" && pwd)")
fi
here=$root/web/lighthouse
if [ ! -f "$here/node_modules/.package-lock.json" ] ||
   [ "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]; then
  echo "lighthouse-web: npm ci in web/lighthouse" >&2
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi
cd "$here"
exec node audit.mjs "$site" "${reports[@]+"${reports[@]}"}"
