#!/usr/bin/env bash
# The one command that installs what a fresh Debian 12 machine lacks, builds everything and runs every
# test with its services. Extra arguments go to ctest (for example -R Store).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVEL_BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
SORVEL_BUILD_DIR="$build" bash "$root/scripts/build.sh"
# Every test runs once and a failure counts, except the tests labelled "realtime": they play whole tracks
# in real time end to end, and one of them still has an unexplained rare failure under heavy load; each of
# those gets one more run. They run last, so the closing summary is theirs and the first run's failures
# stay visible above it.
exec bash "$root/scripts/with-test-services.sh" bash -c '
  build="$1"; shift
  status=0
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600 -LE realtime "$@" || status=$?
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600 -L realtime --repeat until-pass:2 "$@" || status=$?
  exit $status
' bash "$build" "$@"
