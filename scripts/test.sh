#!/usr/bin/env bash
# Builds everything and runs every test:
#  - the format check of every C and C++ source;
#  - build/asan: all code and tests with AddressSanitizer + UndefinedBehaviorSanitizer, run by ctest;
#  - build/tsan: the device library with its API tests and the engine's threaded tests with
#    ThreadSanitizer, run by ctest (address randomisation off, suppressions in
#    tests/tsan-suppressions.txt);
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

# Only what the thread-sanitizer tests need: the library with its API tests,
# the engine's threaded tests and the preview element the display tests load.
# capture_api_test is clean under it too but takes about 7 minutes on two
# cores, engine_display_live_test about 10.
tsan_tests=(devapi_test devapi_c_client capture_race_test
  engine_core_test engine_core_stress_test engine_grab_test engine_save_saver_test engine_save_record_test
  engine_compare_test engine_compare_model_test engine_audio_test engine_events_test engine_events_model_test
  engine_conversion_test engine_display_test engine_display_no_plugin_test engine_trvcore_test engine_headless_test)
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTRV_TSAN=ON -DTRV_SANITIZE=OFF -DTRV_TESTS=ON \
  -DTRV_GUI=OFF
cmake --build build/tsan -j"$jobs" --target TRVAPI32 gstmrvramsrc "${tsan_tests[@]}"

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
# GCC 12's ThreadSanitizer fails with "unexpected memory mapping" where the
# kernel randomises addresses with more bits than it expects: the step runs
# with randomisation off.
TSAN_OPTIONS="suppressions=$root/tests/tsan-suppressions.txt" setarch "$(uname -m)" -R \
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
