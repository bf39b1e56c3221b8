#!/usr/bin/env bash
# The soak's own faults: a run too short to judge memory passes and says so,
# counts are plain digits, and a verdict that cannot be written is a failure.
set -u
build=${1:?usage: soak.sh BUILD_DIR}
soak=$build/apps/mirax-soak
[ -x "$soak" ] || { echo "FAIL: $soak has not been built"; exit 1; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Past one grid period (compared from the second on), short of the lens.
out=$("$soak" --frames 2100 --report-every 1000 2>&1)
rc=$?
[ "$rc" -eq 0 ] || fail "short run: status $rc: $out"
[[ $out == *"grid periods 1;"* ]] || fail "short run: grid not compared: $out"
[[ $out == *"rss not judged (the run is too short"* ]] || fail "short run: memory verdict: $out"
[[ $out == *PASS ]] || fail "short run: no PASS: $out"

# Counts: plain decimal digits in 1..4294967280 only, and the message says
# so, for either option.
for option in --frames --report-every; do
    for bad in -18446744073709551615 -1 ' 7' '+7' '7 ' 0x10 '' 0 4294967281 4294967295 99999999999999999999; do
        err=$("$soak" "$option" "$bad" 2>&1 > /dev/null)
        rc=$?
        [ "$rc" -eq 2 ] || fail "$option '$bad': status $rc, expected 2"
        [[ $err == "mirax-soak: bad option $option: '$bad' is not a whole number from 1 to 4294967280"$'\n'* ]] ||
            fail "$option '$bad': message: $err"
    done
done
err=$("$soak" --frames 2>&1 > /dev/null)
[ $? -eq 2 ] && [[ $err == "mirax-soak: bad option --frames: needs a whole number from 1 to 4294967280"* ]] ||
    fail "--frames without a count: $err"
err=$("$soak" --speed 3 2>&1 > /dev/null)
[ $? -eq 2 ] && [[ $err == "mirax-soak: bad option --speed"$'\n'* ]] || fail "unknown option: $err"

if [ -w /dev/full ]; then
    for args in "--frames 10" "--help"; do
        err=$("$soak" $args 2>&1 > /dev/full)
        rc=$?
        [ "$rc" -eq 1 ] || fail "$args > /dev/full: status $rc, expected 1"
        [[ $err == *"cannot write to standard output: No space left on device"* ]] ||
            fail "$args > /dev/full: message: $err"
    done
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "soak: all cases passed"
