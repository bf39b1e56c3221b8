#!/usr/bin/env bash
# Each program's manual page describes exactly the options its --help
# lists: every option of the help has an entry under OPTIONS, and every
# entry there is an option the help lists. mirax takes no options and has
# no --help (it ignores its arguments and opens the window), so its page is
# not compared with a run.
set -uo pipefail
build=$1
pages=$(cd "$(dirname "$0")/../../docs/man" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# The options at the start of the help's lines ("  --name ...").
help_options() { sed -n 's/^ \{1,4\}\(--[a-z0-9][a-z0-9-]*\).*/\1/p' | sort -u; }
# The options that the entries (.TP, then .B or .BI) under .SH OPTIONS name.
page_options() {
    awk '/^\.SH / { in_options = ($2 == "OPTIONS") } in_options && tp && /^\.BI? / { print $2 }
         { tp = /^\.TP/ }' "$1" | sed 's/\\-/-/g' | grep -- '^--' | sort -u
}

for entry in mirax-capture:apps/mirax-capture:mirax-capture.1 hdrstamp:stamper/hdrstamp:hdrstamp.1; do
    IFS=: read -r name program page <<< "$entry"
    # hdrstamp refuses --help as it refuses every argument: no options.
    "$build/$program" --help > "$work/help" 2>&1
    help_options < "$work/help" > "$work/help.options"
    page_options "$pages/$page" > "$work/page.options"
    [ "$name" != mirax-capture ] || [ -s "$work/help.options" ] || { echo "FAIL: $name --help lists no options"; status=1; }
    while read -r option; do
        echo "FAIL: $name --help lists $option, which $page does not describe"
        status=1
    done < <(comm -23 "$work/help.options" "$work/page.options")
    while read -r option; do
        echo "FAIL: $page describes $option, which $name --help does not list"
        status=1
    done < <(comm -13 "$work/help.options" "$work/page.options")
done
[ $status = 0 ] && echo PASS
exit $status
