#!/usr/bin/env bash
# Runs the built hdrstamp on real files in temporary directories: a file
# that fits is stamped in place, and every refused or failing case leaves
# the file byte for byte as it was, with one line on standard error.
set -u
build_dir=${1:?usage: hdrstamp.sh BUILD_DIR}
stamp=$(cd "$build_dir" && pwd)/stamper/hdrstamp
[ -x "$stamp" ] || { echo "hdrstamp not built: $stamp"; exit 1; }

work=$(mktemp -d)
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Writes `escapes` (printf \x notation) into FILE at OFFSET, in place.
poke() { printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)); }

# A 300-byte run of every byte value, so that a stray write shows.
pattern=$work/pattern
for ((i = 0; i < 300; i++)); do printf "\\x$(printf %02x $((i * 7 % 256)))"; done > "$pattern"

# mz FILE [SIZE [HEADER_PARAGRAPHS [RELOCATIONS [TABLE_OFFSET [POINTER]]]]]
mz() {
    head -c "${2:-300}" "$pattern" > "$1"
    poke "$1" 0 'MZ'
    poke "$1" 6 "$(le16 "${4:-0}")$(le16 "${3:-6}")"
    poke "$1" 24 "$(le16 "${5:-28}")"
    poke "$1" 60 "$(le16 "${6:-0}")\\x00\\x00"
}

# Runs hdrstamp in DIR through LAUNCHER (may be empty); sets rc, out, err.
# Standard error goes through a pipe: a file size limit would cut a file.
run() {
    local dir=$1
    shift
    out=$dir.out
    err=$( (cd "$dir" && "$@" > "$out") 2>&1)
    rc=$?
}

# --- A file that fits -----------------------------------------------------
dir=$work/fits
mkdir "$dir"
mz "$dir/mirax.exe"
chmod 640 "$dir/mirax.exe"
cp "$dir/mirax.exe" "$work/fits.orig"
identity_before=$(stat -c '%i %a %s' "$dir/mirax.exe")

run "$dir" "$stamp"
[ "$rc" -eq 0 ] || fail "fits: exit status $rc ($err)"
[ -z "$err" ] || fail "fits: unexpected standard error: $err"
printf 'Modification complete' | cmp -s - "$out" ||
    fail "fits: message is not exactly 'Modification complete' without a line end"
# The expected file: the original with the record and the signature.
expected=$work/fits.expected
cp "$work/fits.orig" "$expected"
poke "$expected" 10 '\xea\x13\xea\x15'
poke "$expected" 30 'MIRAX.EXE by Kael Morro/Quiet Assembly*Greetz, IRC\x1a'
cmp "$expected" "$dir/mirax.exe" > /dev/null || fail "fits: stamped bytes differ from the record and signature"
# Every changed byte (cmp counts from 1) lies in 10..13 or 30..80.
while read -r position _; do
    offset=$((position - 1))
    if ! { [ "$offset" -ge 10 ] && [ "$offset" -le 13 ]; } && ! { [ "$offset" -ge 30 ] && [ "$offset" -le 80 ]; }; then
        fail "fits: byte $offset changed"
    fi
done < <(cmp -l "$work/fits.orig" "$dir/mirax.exe")
[ "$(stat -c '%i %a %s' "$dir/mirax.exe")" = "$identity_before" ] || fail "fits: inode, mode or length changed"

cp "$dir/mirax.exe" "$work/fits.once"
run "$dir" "$stamp"
[ "$rc" -eq 0 ] || fail "twice: exit status $rc ($err)"
cmp -s "$work/fits.once" "$dir/mirax.exe" || fail "twice: second stamp changed the file"

# --- Standard output that cannot take the message ---------------------------
# The stamp is on disk before the message is written. A reader that has gone
# is not an error (status 0, not death by SIGPIPE); a full disk is (status 1,
# one line). The file is stamped either way.
dir=$work/reader_gone
mkdir "$dir"
mz "$dir/mirax.exe"
# A pipe whose reader has gone before hdrstamp starts: a FIFO opened for
# reading and writing (so that no open waits), a write end kept for
# hdrstamp's standard output, then the only read end closed.
mkfifo "$work/gone"
exec 5<>"$work/gone" 6>"$work/gone"
exec 5<&-
(cd "$dir" && { "$stamp" >&6 2> "$dir.err"; echo $? > "$dir.rc"; })
exec 6>&-
rc=$(cat "$dir.rc")
[ "$rc" -eq 0 ] || fail "reader gone: exit status $rc, expected 0"
[ ! -s "$dir.err" ] || fail "reader gone: standard error: $(cat "$dir.err")"
cmp -s "$expected" "$dir/mirax.exe" || fail "reader gone: file not stamped"

if [ -w /dev/full ]; then
    dir=$work/full_output
    mkdir "$dir"
    mz "$dir/mirax.exe"
    err=$( (cd "$dir" && "$stamp" > /dev/full) 2>&1)
    rc=$?
    [ "$rc" -eq 1 ] || fail "full output: exit status $rc, expected 1"
    [[ $err == *"stamped, but the message could not be written: No space left on device" ]] ||
        fail "full output: error line: $err"
    cmp -s "$expected" "$dir/mirax.exe" || fail "full output: file not stamped"
fi

# --- Names in another case ---------------------------------------------------
# A file copied from a DOS disk arrives as MIRAX.EXE: when no mirax.exe is
# there, the one name that differs only in case is stamped, and the lines
# name it; an exact mirax.exe wins; several candidates are refused.
for name in MIRAX.EXE Mirax.Exe; do
    dir=$work/case-$name
    mkdir "$dir"
    mz "$dir/$name"
    cp "$dir/$name" "$work/case.orig"
    run "$dir" "$stamp"
    [ "$rc" -eq 0 ] || fail "$name: exit status $rc ($err)"
    printf 'Modification complete' | cmp -s - "$out" || fail "$name: no 'Modification complete'"
    cp "$work/case.orig" "$work/case.expected"
    poke "$work/case.expected" 10 '\xea\x13\xea\x15'
    poke "$work/case.expected" 30 'MIRAX.EXE by Kael Morro/Quiet Assembly*Greetz, IRC\x1a'
    cmp -s "$work/case.expected" "$dir/$name" || fail "$name: not stamped exactly"
    [ "$(ls "$dir")" = "$name" ] || fail "$name: directory now holds: $(ls "$dir")"
done

dir=$work/case-refused
mkdir "$dir"
printf 'hello, world\n' > "$dir/MIRAX.EXE"
cp "$dir/MIRAX.EXE" "$work/case-refused.orig"
run "$dir" "$stamp"
[ "$rc" -eq 1 ] || fail "refused MIRAX.EXE: exit status $rc"
[ "$err" = 'hdrstamp: MIRAX.EXE: not an MZ executable (no "MZ" signature)' ] || fail "refused MIRAX.EXE: said: $err"
cmp -s "$work/case-refused.orig" "$dir/MIRAX.EXE" || fail "refused MIRAX.EXE: file changed"

dir=$work/case-exact
mkdir "$dir"
mz "$dir/mirax.exe"
mz "$dir/MIRAX.EXE"
cp "$dir/MIRAX.EXE" "$work/case-exact.orig"
run "$dir" "$stamp"
[ "$rc" -eq 0 ] || fail "exact and upper case: exit status $rc ($err)"
cmp -s "$work/case-exact.orig" "$dir/MIRAX.EXE" || fail "exact and upper case: MIRAX.EXE changed"
cmp -s "$work/case-exact.orig" "$dir/mirax.exe" && fail "exact and upper case: mirax.exe not stamped"

dir=$work/case-several
mkdir "$dir"
mz "$dir/MIRAX.EXE"
mz "$dir/Mirax.exe"
cp "$dir/MIRAX.EXE" "$work/case-several.orig"
run "$dir" "$stamp"
[ "$rc" -eq 1 ] || fail "several: exit status $rc"
[ ! -s "$out" ] || fail "several: printed to standard output: $(cat "$out")"
[ "$err" = "hdrstamp: mirax.exe: no such file, and several names differ from it only in case (MIRAX.EXE, Mirax.exe); rename the one to stamp to mirax.exe" ] ||
    fail "several: said: $err"
for name in MIRAX.EXE Mirax.exe; do
    cmp -s "$work/case-several.orig" "$dir/$name" || fail "several: $name changed"
done

# --- Refusals and failures --------------------------------------------------
# check NAME REASON LAUNCHER...: runs the prepared $dir, expects status 1
# (2 for usage), no standard output, exactly one error line naming
# mirax.exe and containing REASON, and the file (or its absence) unchanged.
check() {
    local name=$1 reason=$2
    shift 2
    local target=$dir/mirax.exe snapshot=$work/$name.snapshot
    local had_file=0
    if [ -f "$target" ]; then
        had_file=1
        cp -p "$target" "$snapshot"
    fi
    local kind_before
    kind_before=$(stat -c '%F %a %s' "$target" 2>/dev/null)
    run "$dir" "$@"
    local status=1
    [[ $name == arguments* ]] && status=2
    [ "$rc" -eq "$status" ] || fail "$name: exit status $rc, expected $status"
    [ ! -s "$out" ] || fail "$name: printed to standard output: $(cat "$out")"
    [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "$name: not one error line: $err"
    [[ $err == hdrstamp:*mirax.exe* ]] || fail "$name: error line does not name mirax.exe: $err"
    [[ $err == *"$reason"* ]] || fail "$name: error line lacks '$reason': $err"
    [ "$(stat -c '%F %a %s' "$target" 2>/dev/null)" = "$kind_before" ] || fail "$name: file type, mode or size changed"
    if [ "$had_file" -eq 1 ]; then
        chmod u+r "$target"
        cmp -s "$snapshot" "$target" || fail "$name: file changed"
    fi
}

# case_dir NAME: a fresh directory for one case, reachable by any user.
case_dir() {
    dir=$work/$1
    mkdir "$dir"
    chmod 755 "$dir"
}

case_dir missing
check missing "no such file" "$stamp"

case_dir directory
mkdir "$dir/mirax.exe"
check directory "is a directory" "$stamp"

case_dir fifo
mkfifo "$dir/mirax.exe"
check fifo "not a regular file" "$stamp"

case_dir empty
: > "$dir/mirax.exe"
check empty "not an MZ executable" "$stamp"

case_dir text
printf 'hello, world\n' > "$dir/mirax.exe"
check text "not an MZ executable" "$stamp"

case_dir short
mz "$dir/mirax.exe" 80
check short "too short" "$stamp"

case_dir small_header
mz "$dir/mirax.exe" 300 5
check small_header "header too short" "$stamp"

case_dir relocations
mz "$dir/mirax.exe" 300 6 2 28
check relocations "relocation entries" "$stamp"

case_dir pe
mz "$dir/mirax.exe" 300 6 0 64 200
poke "$dir/mirax.exe" 200 'PE\x00\x00'
check pe "new-style executable" "$stamp"

case_dir ne
mz "$dir/mirax.exe" 300 6 0 64 128
poke "$dir/mirax.exe" 128 'NE'
check ne "new-style executable" "$stamp"

case_dir arguments
mz "$dir/mirax.exe"
check arguments "takes no arguments" "$stamp" other.exe

# A file size limit below offset 10 makes the first write fail; one inside
# the block lets a part of it through, which must be taken back.
case_dir write_fails
mz "$dir/mirax.exe"
check write_fails "cannot write" prlimit --fsize=0 -- "$stamp"

case_dir write_stops_part_way
mz "$dir/mirax.exe"
check write_stops_part_way "original bytes were written back" prlimit --fsize=40 -- "$stamp"

# Permissions: root ignores them, so run as an unprivileged user then.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    if command -v setpriv > /dev/null && setpriv --reuid=65534 --regid=65534 --clear-groups true 2> /dev/null &&
        setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$stamp"; then
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        chmod 755 "$work"
    else
        as_user=(skip)
    fi
fi
if [ "${as_user[0]:-}" = skip ]; then
    echo "skipped: permission cases (root without a usable unprivileged user)"
else
    case_dir read_only
    mz "$dir/mirax.exe"
    chmod 444 "$dir/mirax.exe"
    check read_only "Permission denied" "${as_user[@]}" "$stamp"

    case_dir write_only
    mz "$dir/mirax.exe"
    chmod 222 "$dir/mirax.exe"
    check write_only "Permission denied" "${as_user[@]}" "$stamp"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "hdrstamp: all cases passed"
