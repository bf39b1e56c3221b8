#!/usr/bin/env bash
# The page's HTML checked by html-validate against the HTML standard and
# its accessibility rules (htmlvalidate.json beside this script): any
# finding fails. Skipped (status 77) without the tests' node packages.
#
#   web/tests/html_test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
validate=$here/node_modules/.bin/html-validate
command -v node >/dev/null || { echo "SKIPPED: node is not installed"; exit 77; }
[ -x "$validate" ] ||
  { echo "SKIPPED: html-validate is missing (scripts/install-deps.sh runs npm ci in web/tests)"; exit 77; }
"$validate" --config "$here/htmlvalidate.json" "$here/../site/index.html"
echo "index.html: no finding"
