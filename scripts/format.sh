#!/usr/bin/env bash
# Formats the tree's C and C++ sources with the project's .clang-format.
#   scripts/format.sh          rewrite every tracked source in place
#   scripts/format.sh --check  list the files that differ and fail if any do
#   scripts/format.sh FILE...  rewrite just these files
set -euo pipefail
cd "$(dirname "$0")/.."
mode=fix
if [[ ${1:-} == --check ]]; then
  mode=check
  shift
fi
if [[ $# -gt 0 ]]; then
  given=("$@")
else
  mapfile -t given < <(git ls-files -co --exclude-standard '*.c' '*.cpp' '*.h' | grep -v '^build/')
fi
# Both modes take the same files: C and C++ sources that exist. clang-format
# would mangle Markdown, CMake or YAML (.clang-tidy) into C-like text.
files=()
for f in "${given[@]}"; do
  case $f in
    *.c | *.cpp | *.h) [[ -f $f ]] && files+=("$f") ;;
    *) echo "format: skipping $f (not a C or C++ source)" >&2 ;;
  esac
done
[[ ${#files[@]} -gt 0 ]] || exit 0
if [[ $mode == check ]]; then
  bad=0
  for f in "${files[@]}"; do
    if ! clang-format --style=file "$f" | cmp -s - "$f"; then
      echo "needs formatting: $f"
      bad=1
    fi
  done
  [[ $bad -eq 0 ]] && echo "format: every source file is formatted"
  exit $bad
fi
printf '%s\0' "${files[@]}" | xargs -0 clang-format -i --style=file
