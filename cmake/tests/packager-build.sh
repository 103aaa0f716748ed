#!/usr/bin/env bash
# A build configured with -DBUILD_TESTING=OFF compiles no test, benchmark, fuzz target or test server:
# every compile of its default target is of a source outside a tests/, testing/, bench/, fuzz/ or
# test-server/ folder, and the programs it links are those the package holds.
set -euo pipefail
source_dir="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cmake -S "$source_dir" -B "$scratch" -G Ninja -DBUILD_TESTING=OFF >"$scratch/configure.log" 2>&1 \
  || { cat "$scratch/configure.log"; exit 1; }
commands="$(ninja -C "$scratch" -t commands all)"
tests="$(grep -oE -- "-c [^ ]*/(tests|testing|bench|fuzz|test-server)/[^ ]*" <<<"$commands" | sed 's/^-c //' || true)"
if [ -n "$tests" ]; then
  printf 'packager-build: it compiles tests:\n%s\n' "$tests"; exit 1
fi
programs="$(grep -oE -- " -o [^ ]+" <<<"$commands" | grep -vE '\.(o|a|json|gen|cpp|h|qmltypes)$' | sed 's/^ -o //' | sort)"
# The package's programs, and the tool that renders its icons at build time.
expected="$(printf '%s\n' Sorvel/app/sorvel Sorvel/app/sorvel-search-provider SorvelPlayer/sorvel-play \
  packaging/sorvel-render-icon | sort)"
if [ "$programs" != "$expected" ]; then
  printf 'packager-build: it links\n%s\nexpected\n%s\n' "$programs" "$expected"; exit 1
fi
grep -c -- "-c " <<<"$commands" >/dev/null || { echo "packager-build: nothing is compiled"; exit 1; }
echo "packager-build: only the program is built"
