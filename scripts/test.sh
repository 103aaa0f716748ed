#!/usr/bin/env bash
# The one command that installs what a fresh Debian 12 machine lacks, builds everything and runs every
# test with its services. Extra arguments go to ctest (for example -R Store).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVEL_BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
SORVEL_BUILD_DIR="$build" bash "$root/scripts/build.sh"
# Every test runs once: a test that fails counts, however it failed.
exec bash "$root/scripts/with-test-services.sh" \
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600 "$@"
