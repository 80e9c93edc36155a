#!/usr/bin/env bash
# Runs every benchmark of build/release. With --smoke each runs once, briefly,
# to prove it works (TRV_BENCH_SMOKE=1 tells the ones that time rounds of
# their own to keep them short); without it, the full measurement with results in
# build/bench/ and the summary table of every ratio beside its goal in
# build/bench/summary.md (bench/README.md says how to read it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
smoke=0
[[ "${1:-}" == "--smoke" ]] && smoke=1
mkdir -p build/bench
status=0
for b in $(find build/release/bench -type f -executable -name 'bench_*' | sort); do
  name=$(basename "$b")
  if ((smoke)); then
    TRV_BENCH_SMOKE=1 "$b" --benchmark_min_time=0.001 > "build/bench/$name.smoke.txt" 2>&1 || { echo "benchmark $name failed"; cat "build/bench/$name.smoke.txt"; status=1; }
  else
    echo "== $name"
    "$b" --benchmark_out="build/bench/$name.json" --benchmark_out_format=json || status=1
  fi
done
if ((!smoke)); then
  echo "== summary (build/bench/summary.md)"
  python3 scripts/bench-summary.py build/bench || true
fi
exit $status
