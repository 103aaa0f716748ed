#!/usr/bin/env bash
# with-xvfb.sh COMMAND [ARGS...]: runs the command on a private virtual X server (1600x1200, 24 bits).
# The server picks a free display itself and names it once it accepts connections (-displayfd), so
# several of these, or other X servers on the machine, never race for one display number.
set -euo pipefail

scratch="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# The server takes every cookie of its file whatever display it names; clients look theirs up by display.
cookie="$(mcookie)"
: >"$scratch/server-auth" && : >"$scratch/Xauthority"
XAUTHORITY="$scratch/server-auth" xauth -q add :0 . "$cookie"
mkfifo "$scratch/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -auth "$scratch/server-auth" \
  3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
# Blocks until the server writes its display number (or closes the pipe by exiting).
read -r number <"$scratch/display" || true
if [ -z "${number:-}" ]; then
  cat "$scratch/xvfb.log" >&2
  echo "with-xvfb: the X server did not start" >&2
  exit 1
fi
export XAUTHORITY="$scratch/Xauthority"
xauth -q add ":$number" . "$cookie"
status=0
DISPLAY=":$number" "$@" || status=$?
exit $status
