#!/bin/bash
# The font and advertisement generators turn their sources into byte blocks
# and reject malformed ones with file:line, leaving no output behind.
set -u
font_gen="$1/tools/font_gen/font_gen"
text_gen="$1/tools/ad_text_gen/ad_text_gen"
[ -x "$font_gen" ] && [ -x "$text_gen" ] || { echo "no generators in $1"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0

glyph_rows() {  # 14 rows of one glyph: an "H" on rows 1..12
    echo "........"
    for r in 1 2 3 4 5 6 7 8 9 10 11 12; do echo ".##..##."; done
    echo "........"
}

check_error() {  # name, source file, expected message part, command...
    local name=$1 source=$2 message=$3
    shift 3
    if "$@" 2> "$dir/$name.err"; then
        echo "FAIL $name: accepted"; fail=1
    elif ! grep -q "^$source:$message" "$dir/$name.err"; then
        echo "FAIL $name: message"; cat "$dir/$name.err"; fail=1
    elif compgen -G "$dir/$name.cpp*" > /dev/null || compgen -G "$dir/$name.inc*" > /dev/null; then
        echo "FAIL $name: left output"; fail=1
    fi
}

font_error() {  # name, expected message part, source on stdin
    cat > "$dir/$1.txt"
    check_error "$1" "$dir/$1.txt" "$2" "$font_gen" "$dir/$1.txt" "$dir/$1.cpp"
}

{ echo "> H"; glyph_rows | sed '3s/.$/x/'; } | font_error pixel "4: pixels are"
{ echo "> H I"; glyph_rows; } | font_error groups "2: row 0 has 1 groups"
{ echo "> a"; glyph_rows; } | font_error range "1: glyph \"a\" lies outside"
{ echo "> H"; glyph_rows; echo "> H"; glyph_rows; } | font_error twice "16: glyph \"H\" is drawn twice"
{ echo "> H"; glyph_rows | head -9; } | font_error short "10: the last block has 9 of 14 rows"
echo "H" | font_error header "1: expected a block header"

{ echo "# the test font"; echo "> H"; glyph_rows; } > "$dir/font.txt"
"$font_gen" "$dir/font.txt" "$dir/font.cpp" || { echo "FAIL font: rejected"; fail=1; }
# "H": columns 1, 2, 5 and 6 hold rows 1..12 (7FF8h), little-endian.
tr -d ' \n' < "$dir/font.cpp" | grep -q '0x00,0x00,0xF8,0x7F,0xF8,0x7F,0x00,0x00,0x00,0x00,0xF8,0x7F,0xF8,0x7F,0x00,0x00,//48h' \
    || { echo "FAIL font: bytes"; grep 48h "$dir/font.cpp"; fail=1; }

text_error() {  # name, expected message part, source on stdin
    cat > "$dir/$1.txt"
    check_error "$1" "$dir/$1.txt" "$2" "$text_gen" "$dir/font.txt" "$dir/$1.txt" "$dir/$1.cpp" "$dir/$1.inc"
}

printf 'lead 0D FF\n3 "H"\n' | text_error no_page "2: a line must follow"
printf 'lead 0D FF\npage\n200 "H    "\n' | text_error column "3: the start column must lie"
printf 'lead 0D FF\npage\n3 "H|    "\n' | text_error bar "3: \"|\" would end the page"
printf 'lead 0D FF\npage\n3 H\n' | text_error unquoted "3: expected"
printf 'page\n3 "H    "\n' | text_error no_lead ".*missing \"lead\""
printf 'lead 0D FF\npage\n3 "H   "\n' | text_error unsettled "2: the page ends 3 glyph codes"
printf 'lead 0D FF\npage\n3 ""\n3 ""\n3 ""\n3 ""\n3 ""\n3 "H    "\n' | text_error sixth_line "8: \"H\" in cell 1 draws at (4, 143)"
printf 'lead 0D FF\npage\n-1 "H    "\n' | text_error left_edge "3: \"H\" in cell 1 draws at (0, 65)"

# A good text: the lead, a line break with its column, the glyphs and
# skips, END_OF_PAGE per page and END_OF_TEXT at the end.
printf 'lead 0D FF\n# a comment\npage\n 3 "~H    "\npage\n-1 ""\n' > "$dir/ok.txt"
"$text_gen" "$dir/font.txt" "$dir/ok.txt" "$dir/ok.cpp" "$dir/ok.inc" || { echo "FAIL text: rejected"; fail=1; }
tr -d ' \n' < "$dir/ok.cpp" | grep -q '{0x0D,0xFF,0x0D,0x03,0x7E,0x48,0x20,0x20,0x20,0x20,0x7C,0x0D,0xFF,0x7C,0x00,};' \
    || { echo "FAIL text: bytes"; cat "$dir/ok.cpp"; fail=1; }
# Its pass: 5 typed codes, 2 page ends, the end and the next pass's first
# fetch, 5 frames each, and 2 melts of 158 frames.
grep -q '^inline constexpr uint32_t AD_TEXT_PASS_FRAMES = 361;$' "$dir/ok.inc" \
    || { echo "FAIL text: pass length"; cat "$dir/ok.inc"; fail=1; }

exit $fail
