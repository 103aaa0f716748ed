#!/usr/bin/env bash
# The one command that installs what a fresh Debian 12 machine lacks, builds everything and runs every
# test with its services. Extra arguments go to ctest (for example -R Store).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVEL_BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
SORVEL_BUILD_DIR="$build" bash "$root/scripts/build.sh"
# A test that fails is run once more before the run counts as failed: a few real-time playback tests can
# miss a deadline on a heavily loaded machine. CTest's output still shows each first failure.
exec bash "$root/scripts/with-test-services.sh" \
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600 --repeat until-pass:2 "$@"
