#!/usr/bin/env bash
# Configures and builds the whole project into build/ (or $SORVEL_BUILD_DIR). Arguments name the targets
# to build (default: all). For a new build folder, SORVEL_BUILD_TYPE picks the build type (RelWithDebInfo
# unless set) and $SORVEL_CMAKE_OPTIONS adds options to its configuration.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVEL_BUILD_DIR:-$root/build}"
generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
launcher=()
if command -v ccache >/dev/null; then
  # Paths relative to the checkout's parent, so clones and worktrees side by side share their objects.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  # The system prefix, as the Debian package installs: the search helper's D-Bus service names its path.
  # shellcheck disable=SC2086 # the options are words
  cmake -S "$root" -B "$build" "${generator[@]}" "${launcher[@]}" \
    -DCMAKE_BUILD_TYPE="${SORVEL_BUILD_TYPE:-RelWithDebInfo}" -DCMAKE_INSTALL_PREFIX=/usr ${SORVEL_CMAKE_OPTIONS:-}
fi
targets=()
if (($# > 0)); then targets=(--target "$@"); fi
cmake --build "$build" -j"${SORVEL_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
