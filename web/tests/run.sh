#!/usr/bin/env bash
# The ctest side of the web checks, in the engine MIRAX_BROWSER names
# (chromium, the default, or firefox). Exits 77 (skipped) with the reason
# when the machine lacks emscripten, that engine or the tests' node packages.
#
#   web/tests/run.sh build SITE_DIR GENERATED_DIR WORK_DIR
#   web/tests/run.sh check SITE_DIR CAPTURE TEST.mjs
#   web/tests/run.sh module MODULES_DIR TEST.mjs   (node alone, no browser)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }

mode=$1
site=$2
case $mode in
build)
    command -v emcmake >/dev/null || skip "emscripten is not installed (scripts/install-deps.sh installs it)"
    [ -x "$here/node_modules/.bin/esbuild" ] ||
        skip "esbuild is missing (scripts/install-deps.sh runs npm ci in web/tests)"
    rm -rf "$site"
    MIRAX_GENERATED_DIR=$3 MIRAX_WEB_WORK_DIR=$4 "$root/scripts/build-web.sh" "$site"
    ;;
module)
    modules=$2
    command -v node >/dev/null || skip "node is not installed"
    [ -f "$modules/sound.wasm" ] || skip "the site was not built (see the test web.site)"
    MIRAX_WEB_MODULES=$modules exec node --test-reporter=tap "$3"
    ;;
check)
    command -v node >/dev/null || skip "node is not installed"
    [ -d "$here/node_modules/puppeteer-core" ] ||
        skip "the tests' node packages are missing (scripts/install-deps.sh runs npm ci in web/tests)"
    case ${MIRAX_BROWSER:-chromium} in
    chromium)
        [ -n "${MIRAX_CHROMIUM:-}" ] || command -v chromium >/dev/null || command -v chromium-browser >/dev/null ||
            skip "Chromium is not installed (scripts/install-deps.sh installs it)" ;;
    firefox)
        [ -n "${MIRAX_FIREFOX:-}" ] || command -v firefox-esr >/dev/null || command -v firefox >/dev/null ||
            skip "Firefox is not installed (scripts/install-deps.sh installs firefox-esr)" ;;
    *)
        echo "run.sh: MIRAX_BROWSER must be chromium or firefox, not '$MIRAX_BROWSER'" >&2
        exit 2 ;;
    esac
    [ -f "$site/index.html" ] || skip "the site was not built (see the test web.site)"
    cd "$here"
    MIRAX_WEB_SITE=$site MIRAX_CAPTURE=$3 exec node --test-reporter=tap "$4"
    ;;
*)
    echo "usage: $0 build|check|module ..." >&2
    exit 2
    ;;
esac
