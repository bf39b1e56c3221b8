#!/usr/bin/env bash
# The C and C++ sources are laid out as .clang-format at the top of the
# tree describes: `clang-format --dry-run -Werror` over every source file
# of the tree (the build's own folders and node packages left out), any
# difference fails and is shown. Skipped (status 77) without clang-format.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
command -v clang-format >/dev/null || { echo "SKIPPED: clang-format is not installed"; exit 77; }
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.h')
else
    mapfile -t files < <(find . \( -name 'build*' -o -name node_modules -o -name .git \) -prune -o \
                              \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -type f -print | sort)
fi
[ ${#files[@]} -gt 0 ] || { echo "FAIL: no source file found under $root"; exit 1; }
if ! clang-format --dry-run -Werror "${files[@]}"; then
    echo "FAIL: run clang-format -i on the files above"
    exit 1
fi
echo "${#files[@]} source files laid out as .clang-format says"
