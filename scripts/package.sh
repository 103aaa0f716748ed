#!/usr/bin/env bash
# Makes the Debian package, sorvel_VERSION_amd64.deb, from a Release build in its own folder (build-release,
# or $SORVEL_PACKAGE_BUILD_DIR). Only the programs and files the package holds are built, not the tests.
# Install it with: sudo apt-get install ./build-release/sorvel_*_amd64.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVEL_PACKAGE_BUILD_DIR:-$root/build-release}"
bash "$root/scripts/install-deps.sh"
SORVEL_BUILD_DIR="$build" SORVEL_BUILD_TYPE=Release \
  bash "$root/scripts/build.sh" sorvel sorvel-play sorvel-search-provider sorvel_icons sorvel_man_pages sorvel_changelog
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/sorvel_*_amd64.deb
