#!/usr/bin/env bash
# The built site under Lighthouse (web/lighthouse/audit.mjs, the version
# web/lighthouse's lock file holds): accessibility and best practices 100,
# performance at least 98 on mobile and desktop, no layout shift, and
# Chromium finds it installable. Skipped (status 77) without Chromium, the
# site or web/lighthouse's node packages (scripts/install-deps.sh).
#
#   web/tests/lighthouse_test.sh SITE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")/../lighthouse" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }
command -v node >/dev/null || skip "node is not installed"
[ -n "${MIRAX_CHROMIUM:-}" ] || command -v chromium >/dev/null || command -v chromium-browser >/dev/null ||
  skip "Chromium is not installed (scripts/install-deps.sh installs it)"
[ -d "$here/node_modules/lighthouse" ] ||
  skip "Lighthouse is missing (scripts/install-deps.sh runs npm ci in web/lighthouse)"
[ -f "$1/index.html" ] || skip "the site was not built (see the test web.site)"
cd "$here"
exec node audit.mjs "$1"
