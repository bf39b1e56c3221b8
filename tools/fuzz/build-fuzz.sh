#!/usr/bin/env bash
# Configures OUT_DIR/cmake as the fuzzing build (clang, ASan + UBSan,
# MIRAX_FUZZ) and builds the named targets of tools/fuzz there.
#   tools/fuzz/build-fuzz.sh OUT_DIR TARGET...
set -euo pipefail
out=${1:?usage: build-fuzz.sh OUT_DIR TARGET...}
shift
root=$(cd "$(dirname "$0")/../.." && pwd)
cmake -S "$root" -B "$out/cmake" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMIRAX_SANITIZE=ON -DMIRAX_FUZZ=ON -DMIRAX_TESTS=OFF -DMIRAX_BENCHMARKS=OFF -DMIRAX_PORTABILITY_CHECK=OFF
for target; do
    cmake --build "$out/cmake" --target "$target" -j4
done
