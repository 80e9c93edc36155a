#!/usr/bin/env bash
# Runs every fuzz target for a given time (default 600 s each), in a build of
# its own (build/fuzz-long). Each target's new inputs stay in
# build/fuzz-long/fuzz-corpus/<target>, so a later run goes on from them;
# crashes are written to the target's working folder under the same build.
#   scripts/fuzz-long.sh [SECONDS] [ctest -R pattern]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-600}
pattern=${2:-.}
if ! [[ $seconds =~ ^[0-9]+$ ]] || [[ $seconds -eq 0 ]]; then
  echo "usage: $0 [SECONDS] [PATTERN]  (SECONDS a whole number above 0)" >&2
  exit 2
fi
jobs=$(nproc)
export CCACHE_DIR=${CCACHE_DIR:-$root/build/.ccache}

CC=clang CXX=clang++ cmake -S . -B build/fuzz-long -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTRV_FUZZ=ON -DTRV_FUZZ_SECONDS="$seconds" -DTRV_TESTS=OFF -DTRV_GUI=OFF -DTRV_GST=OFF
cmake --build build/fuzz-long -j"$jobs"

count=$(ctest --test-dir build/fuzz-long -N -R "$pattern" | grep -c 'Test *#' || true)
echo "fuzzing $count targets for $seconds s each, $jobs at a time"
ctest --test-dir build/fuzz-long --output-on-failure -j"$jobs" -R "$pattern" | tee build/fuzz-long.log
