#!/usr/bin/env bash
# Builds everything and runs every test:
#  - the format check of every C and C++ source;
#  - build/asan: all code and tests with AddressSanitizer + UndefinedBehaviorSanitizer, run by ctest;
#  - build/tsan: the device library and its API tests with ThreadSanitizer, run by ctest;
#  - build/fuzz: the libFuzzer targets (clang), each run briefly over its seeds;
#  - build/release: the benchmarks, built and given one short smoke run each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
jobs=$(nproc)
# What the disk holds before and after: a full disk fails the build halfway.
disk() {
  local used
  used=$(du -sh build 2>/dev/null | cut -f1) || used=0
  echo "disk: ${used:-0} in build/, $(df -h . | awk 'NR == 2 {print $4}') free"
}
disk
export CCACHE_DIR=${CCACHE_DIR:-$root/build/.ccache}

# Every C and C++ source follows .clang-format (scripts/format.sh fixes it).
scripts/format.sh --check

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTRV_SANITIZE=ON -DTRV_TESTS=ON
cmake --build build/asan -j"$jobs"
# Naming rules (clang-tidy over all eight layers; about four minutes on two idle cores).
scripts/lint.sh build/asan

# Only what the thread-sanitizer tests need: the library and its API tests.
# capture_api_test is clean under it too but takes about 7 minutes on two cores.
tsan_tests=(devapi_test devapi_c_client capture_race_test)
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTRV_TSAN=ON -DTRV_SANITIZE=OFF -DTRV_TESTS=ON \
  -DTRV_GUI=OFF -DTRV_GST=OFF
cmake --build build/tsan -j"$jobs" --target TRVAPI32 "${tsan_tests[@]}"

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTRV_FUZZ=ON -DTRV_TESTS=OFF -DTRV_GUI=OFF -DTRV_GST=OFF
cmake --build build/fuzz -j"$jobs"

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRV_BENCH=ON -DTRV_TESTS=OFF
cmake --build build/release -j"$jobs"

fail=0
scripts/run-benchmarks.sh --smoke || fail=1

ctest --test-dir build/fuzz --output-on-failure -j"$jobs" | tee build/fuzz-ctest.log || fail=1
ctest --test-dir build/asan --output-on-failure -j"$jobs" | tee build/asan-ctest.log || fail=1
# devapi_c_client_capture runs the devapi_c_client program on a bench of one card.
ctest --test-dir build/tsan --output-on-failure -j"$jobs" \
  -R "^($(IFS='|'; echo "${tsan_tests[*]}")|devapi_c_client_capture)\$" | tee build/tsan-ctest.log || fail=1

disk
# One closing line over the three test runs.
count() { grep -Eo '[0-9]+ tests failed out of [0-9]+' "$1" | awk '{f+=$1; t+=$6} END {print f+0, t+0}'; }
read -r f1 t1 < <(count build/fuzz-ctest.log)
read -r f2 t2 < <(count build/asan-ctest.log)
read -r f3 t3 < <(count build/tsan-ctest.log)
failed=$((f1 + f2 + f3)); total=$((t1 + t2 + t3))
echo "tests: $((total - failed)) passed, $failed failed"
[[ $fail -eq 0 && $failed -eq 0 && $total -gt 0 ]]
