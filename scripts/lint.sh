#!/usr/bin/env bash
# Runs clang-tidy with the naming rules (the .clang-tidy files, CONTRIBUTING.md
# "Names") over the layers whose .clang-tidy enforces them.
#   scripts/lint.sh [BUILD_DIR]   BUILD_DIR holds compile_commands.json (default build/asan)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/asan}
layers=(device platform edid updater filter sim engine console)
if [[ ! -f $build/compile_commands.json ]]; then
  echo "lint: no $build/compile_commands.json: configure that build first (scripts/test.sh does)" >&2
  exit 2
fi
mapfile -t files < <(for layer in "${layers[@]}"; do git ls-files "$layer/*.cpp"; done)
# Files the build does not compile (another configuration's) have no command.
mapfile -t files < <(for f in "${files[@]}"; do grep -q "\"file\": \".*/$f\"" "$build/compile_commands.json" && echo "$f"; done)
log=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$log" "$errors"' EXIT
status=0
printf '%s\n' "${files[@]}" | xargs -P"$(nproc)" -n4 clang-tidy -p "$build" --quiet >"$log" 2>"$errors" || status=$?
# A .clang-tidy that does not parse makes clang-tidy fall back to the parent's
# rules without failing: a layer would pass unchecked.
if grep -E 'Error (parsing|reading)' "$errors" | sort -u | grep .; then
  echo "lint: a .clang-tidy file does not parse"
  exit 1
fi
# Headers show up once per file that includes them.
grep -E '(warning|error):' "$log" | sort -u || true
if [[ $status -ne 0 ]]; then
  echo "lint: naming rules broken (${#files[@]} files of: ${layers[*]})"
  exit 1
fi
echo "lint: ${#files[@]} files of ${layers[*]} follow the naming rules"
