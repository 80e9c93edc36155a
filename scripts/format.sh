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
  # Only C and C++ sources: clang-format would mangle a folder's CMake or
  # YAML files (.clang-tidy) into C-like text.
  files=()
  for f in "$@"; do
    case $f in
      *.c | *.cpp | *.h) files+=("$f") ;;
      *) echo "format: skipping $f (not a C or C++ source)" >&2 ;;
    esac
  done
else
  mapfile -t files < <(git ls-files -co --exclude-standard '*.c' '*.cpp' '*.h' | grep -v '^build/')
fi
[[ ${#files[@]} -gt 0 ]] || exit 0
if [[ $mode == check ]]; then
  bad=0
  for f in "${files[@]}"; do
    [[ -f $f ]] || continue
    if ! clang-format --style=file "$f" | cmp -s - "$f"; then
      echo "needs formatting: $f"
      bad=1
    fi
  done
  [[ $bad -eq 0 ]] && echo "format: every source file is formatted"
  exit $bad
fi
printf '%s\0' "${files[@]}" | xargs -0 clang-format -i --style=file
