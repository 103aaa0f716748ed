#!/usr/bin/env bash
# The app must start offscreen, show its window and quit cleanly with status 0.
set -euo pipefail
app="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state"
export QT_QPA_PLATFORM=offscreen SORVEL_QUIT_AFTER_MS=1500
out="$("$app" 2>&1)" || { echo "$out"; echo "sorvel exited with $?"; exit 1; }
echo "$out"
grep -q "window shown" <<<"$out"
