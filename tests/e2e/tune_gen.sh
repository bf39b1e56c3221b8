#!/bin/bash
# The tune generator turns the note lists into track bytes and rejects a
# malformed source with file:line, leaving no output behind.
set -u
gen="$1/tools/tune/tune_gen"
[ -x "$gen" ] || { echo "no $gen"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0

good() {  # eight tracks, each a single note
    for t in 0 1 2 3 4 5 6 7; do echo "track $t"; echo "$1"; done
}

expect_error() {  # name, expected message part, source on stdin
    cat > "$dir/$1.txt"
    if "$gen" "$dir/$1.txt" "$dir/$1.cpp" 2> "$dir/$1.err"; then
        echo "FAIL $1: accepted"; fail=1
    elif ! grep -q "^$dir/$1.txt:$2" "$dir/$1.err"; then
        echo "FAIL $1: message"; cat "$dir/$1.err"; fail=1
    elif compgen -G "$dir/$1.cpp*" > /dev/null; then
        echo "FAIL $1: left output"; fail=1
    fi
}

{ echo "track 0"; echo "D#2:4 X2"; } | expect_error bad_note "2: bad note"
{ echo "track 0"; echo "D#2:128"; } | expect_error long "2: length out of"
{ echo "track 0"; echo "D#2"; } | expect_error no_length "2: first event"
{ echo "track 1"; } | expect_error order "1: expected track 0"
{ echo "track 0"; echo "repeat 2"; echo "C#2:4"; } | expect_error open_repeat "2: repeat without end"
{ echo "track 0"; echo "C#0:4"; } | expect_error end_marker "2: C#0"
good "C#2:4" | head -8 | expect_error missing "8: track 4 missing"

# A good source: length bytes only where the length changes, repeats
# unrolled, an end marker per track.
{ echo "track 0  # comment"; echo "repeat 2"; echo "D#2:4 D#2 | G#2:2"; echo "end"; echo "r:1"
  for t in 1 2 3 4 5 6 7; do echo "track $t"; echo "B7:127"; done; } > "$dir/ok.txt"
if "$gen" "$dir/ok.txt" "$dir/ok.cpp"; then
    tr -d ' \n' < "$dir/ok.cpp" | grep -q '{0x84,0x22,0x22,0x82,0x27,0x84,0x22,0x22,0x82,0x27,0x81,0x0C,0x00,0xFF,0x7A,0x00,' \
        || { echo "FAIL ok: bytes"; cat "$dir/ok.cpp"; fail=1; }
else
    echo "FAIL ok: rejected"; fail=1
fi
exit $fail
