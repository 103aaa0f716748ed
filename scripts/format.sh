#!/usr/bin/env bash
# Lays out the C++ with .clang-format: every tracked .cpp and .h outside third_party/, or the files named.
#   scripts/format.sh [FILE...]           rewrites the files in place
#   scripts/format.sh --check [FILE...]   changes nothing; lists each line that would change and fails if any
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
mode=(-i)
if [ "${1:-}" = "--check" ]; then
  mode=(--dry-run --Werror)
  shift
fi
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h' ':!:third_party/**')
fi
# In batches, side by side; with --check any file that would change fails the run.
printf '%s\0' "${files[@]}" | xargs -0 -n 40 -P 3 clang-format --style=file "${mode[@]}"
