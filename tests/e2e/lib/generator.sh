# Sourced by the asset generator tests, which set `dir` (a scratch folder)
# and `fail`.
#
# expect_refusal GENERATOR EXTENSION NAME EXPECTED SOURCE writes SOURCE to
# $dir/NAME.txt and runs GENERATOR on it; the generator must refuse it with
# a message naming "$dir/NAME.txt:EXPECTED" and leave neither the output
# $dir/NAME.EXTENSION nor its temporary behind. Otherwise it sets fail=1.
expect_refusal() {
    local gen=$1 ext=$2 name=$3 expected=$4 source=$5
    printf '%s\n' "$source" >"$dir/$name.txt"
    if "$gen" "$dir/$name.txt" "$dir/$name.$ext" 2>"$dir/$name.err"; then
        echo "FAIL $name: accepted"; fail=1
    elif ! grep -qF "$dir/$name.txt:$expected" "$dir/$name.err"; then
        echo "FAIL $name: wrong message: $(cat "$dir/$name.err")"; fail=1
    fi
    if compgen -G "$dir/$name.$ext*" > /dev/null; then
        echo "FAIL $name: left output behind"; fail=1
    fi
}
