#!/bin/bash
# The logo generator refuses malformed sources with file:line messages and
# leaves no output behind; a well-formed source renders.
set -u
build=$1
gen=$build/tools/logo_gen/logo_gen
[ -x "$gen" ] || { echo "no $gen"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
. "$(dirname "$0")/lib/generator.sh"

header='symbol LOGO_TEST
text AB
top 2
gap 2
space 4
outline 1'
glyph_a='glyph A
.##.
####
#..#
end'
glyph_b='glyph B
###.
####
###.
end'

# name | expected message | source text
check() { expect_refusal "$gen" cpp "$@"; }

check ragged_row "9: row is 3 wide, the glyph's first row 4" "$header
glyph A
.##.
###
end
$glyph_b"
check bad_pixel "8: a glyph row holds only" "$header
glyph A
.#x.
end"
check unknown_line "7: unknown line 'colour'" "$header
colour 5"
check missing_glyph "2: no glyph for 'B'" "$header
$glyph_a"
check height_mismatch "12: glyph B is 2 rows high, the others 3" "$header
$glyph_a
glyph B
##
##
end"
check too_wide "2: text is" "${header/text AB/text ABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABAB}
$glyph_a
$glyph_b"
check no_end "7: glyph A has no 'end'" "$header
glyph A
.##."
check number_range "6: outline needs a number from 1 to 4" "${header/outline 1/outline 9}"

printf '%s\n' "$header" "$glyph_a" "$glyph_b" >"$dir/good.txt"
if ! "$gen" "$dir/good.txt" "$dir/good.cpp" || ! grep -q "const uint8_t LOGO_TEST\[LOGO_BYTES\]" "$dir/good.cpp"; then
    echo "FAIL good source did not render"; fail=1
fi
exit $fail
