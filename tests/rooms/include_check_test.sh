#!/usr/bin/env bash
# mirax-include-check on small trees: a clean one passes, and each fault the
# check exists for is found and named.
#   include_check_test.sh PATH/TO/mirax-include-check
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Rooms low/ (included by high/) and high/; low/ takes a header from the
# include path by bare name.
make_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/docs" "$work/tree/low" "$work/tree/high/deep" "$work/tree/build-x" "$work/tree/.git"
  cat >"$work/tree/docs/architecture.md" <<'TABLE'
| room | includes |
|---|---|
| `low/` | `seam.h` |
| `high/` | `low/` |
TABLE
  printf '#pragma once\n#include "seam.h"\n' >"$work/tree/low/low.h"
  printf '#include "low/low.h"\n#include "high/deep/part.h"\n#include "beside.h"\n' >"$work/tree/high/high.cpp"
  printf '#pragma once\n' >"$work/tree/high/beside.h"
  printf '#pragma once\n' >"$work/tree/high/deep/part.h"
  # Build trees and version control are not sources.
  printf '#include "nowhere/x.h"\n' >"$work/tree/build-x/gen.cpp"
  printf '#include "nowhere/x.h"\n' >"$work/tree/.git/x.cpp"
}

# expect NAME STATUS TEXT: the check's status and a line of its output.
expect() {
  local name=$1 status=$2 text=$3 out rc=0
  out=$("$check" "$work/tree" 2>&1) || rc=$?
  if [ "$rc" -ne "$status" ] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL $name: wanted status $status and '$text', got status $rc:"
    echo "$out"
    failures=$((failures + 1))
  fi
}

make_tree
out=$("$check" "$work/tree" 2>&1) || { echo "FAIL clean tree: $out"; failures=$((failures + 1)); }
[ -z "${out:-}" ] || { echo "FAIL clean tree printed: $out"; failures=$((failures + 1)); }

make_tree; printf '#include "high/high.h"\n' >>"$work/tree/low/low.h"
expect "upward include" 1 'low/low.h:3: includes "high/high.h": low/ may not include high/'

make_tree; printf '#include "../high/beside.h"\n' >>"$work/tree/low/low.h"
expect "relative path into another room" 1 'low/ may not include high/'

make_tree; mkdir "$work/tree/loose"; printf '\n' >"$work/tree/loose/z.cpp"
expect "file in no room" 1 'loose/z.cpp: in no room'

make_tree; printf '#include "other.h"\n' >>"$work/tree/low/low.h"
expect "bare name neither beside nor listed" 1 'includes "other.h", neither beside it nor listed for low/'

make_tree; printf '#include "nowhere/x.h"\n' >>"$work/tree/high/high.cpp"
expect "include of no room" 1 'includes "nowhere/x.h", a file of no room'

make_tree; printf '#pragma once\n' >"$work/tree/low/low.h"
expect "allowance no file uses" 1 'low/ may include seam.h, but none of its files does'

make_tree; printf '| room | includes |\n|---|---|\n| `high/` | `gone/` |\n' >"$work/tree/docs/architecture.md"
expect "allowance of no room" 2 'high/ may include gone/, which is no room'

make_tree; printf 'no table\n' >"$work/tree/docs/architecture.md"
expect "no table" 2 'no table with an includes column'

make_tree; printf '| room | includes |\n|---|---|\n| `low/` | |\n| `low/` | |\n' >"$work/tree/docs/architecture.md"
expect "room listed twice" 2 'the room low/ is listed twice'

[ "$failures" -eq 0 ] || exit 1
echo "include check: all cases as expected"
