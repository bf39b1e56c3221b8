#!/usr/bin/env bash
# The page's scripts, the emscripten library and the checks linted by
# ESLint with eslint.config.mjs beside this script: any finding fails.
# Skipped (status 77) without the tests' node packages.
#
#   web/tests/lint_test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
eslint=$here/node_modules/.bin/eslint
command -v node >/dev/null || { echo "SKIPPED: node is not installed"; exit 77; }
[ -x "$eslint" ] ||
  { echo "SKIPPED: eslint is missing (scripts/install-deps.sh runs npm ci in web/tests)"; exit 77; }
cd "$here/.."
"$eslint" --max-warnings 0 --config tests/eslint.config.mjs .
echo "web/: no finding"
