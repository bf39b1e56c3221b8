#!/bin/bash
# The palette generator turns the colour ranges into all 768 bytes, and
# refuses a source with a gap, an overlap, a bad range or component with
# file:line messages, leaving no output behind.
set -u
gen=$1/tools/palette_gen/palette_gen
[ -x "$gen" ] || { echo "no $gen"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
. "$(dirname "$0")/lib/generator.sh"

# name | expected message | source text
check() { expect_refusal "$gen" inc "$@"; }

check gap "2: colour 1 comes next, not 2" "0 0 0 0
2..255 0 0 0"
check overlap "2: colour 65 comes next, not 64" "0..64 0 0 0
64..255 0 0 0"
check backwards "1: the range 9..3 runs backwards" "9..3 0 0 0"
check past_palette "1: '0..256' is not a colour 0..255" "0..256 0 0 0"
check component "2: '64' is not a DAC component 0..63" "# comment
0..255 0 64 0"
check short_line "1: expected COLOURS RED GREEN BLUE" "0..255 0 0"
check missing "2: colours 66..255 are missing" "0..65 0 0 0
"
check extra "2: every colour is already set" "0..255 0 0 0
7 1 1 1"

# A good source: colour 1 and the last colour land where they belong, in
# red, green, blue order, and nothing else is set.
printf '%s\n' "# test" "0 0 0 0" "1 1 2 3 one colour" "2..254 0 0 0" "255 63 62 61" >"$dir/good.txt"
if ! "$gen" "$dir/good.txt" "$dir/good.inc"; then
    echo "FAIL good source rejected"; fail=1
else
    bytes=$(sed -n '/{{/,/}}/p' "$dir/good.inc" | sed 's|/\*[^*]*\*/||g' | tr -cd '0-9,\n' | tr -d '\n')
    expected="0,0,0,1,2,3,$(printf '0,%.0s' $(seq 1 $((253 * 3))))63,62,61,"
    [ "$bytes" = "$expected" ] || { echo "FAIL good source: bytes $bytes"; fail=1; }
fi
exit $fail
