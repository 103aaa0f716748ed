#!/usr/bin/env bash
# The one command that installs what is missing, builds, and runs Sorvel. With no server signed in it
# starts the bundled demo server beside the app and prints its address, user and password.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVEL_BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
SORVEL_BUILD_DIR="$build" bash "$root/scripts/build.sh"

demo_pid=""
server="$build/test-server/sorvel-test-server"
# The demo keeps one address across runs (so the app knows its account is the demo's), unless that
# port is taken.
start_demo() {
  log="$(mktemp)"
  "$server" --demo --port "$1" >"$log" 2>&1 &
  demo_pid=$!
  for _ in $(seq 600); do
    grep -q "listening on" "$log" && break
    kill -0 "$demo_pid" 2>/dev/null || break
    sleep 0.1
  done
  address="$(grep -o 'http://127.0.0.1:[0-9]*' "$log" | head -1)"
}
if [ -z "${SORVEL_NO_DEMO:-}" ] && [ -x "$server" ] && [ $# -eq 0 ]; then
  start_demo "${SORVEL_DEMO_PORT:-8097}"
  if [ -z "$address" ]; then start_demo 0; fi
  if [ -n "$address" ]; then
    echo "Demo server: $address  user: demo  password: demo"
    export SORVEL_DEMO_SERVER="$address"
  fi
fi
status=0
"$build/Sorvel/app/sorvel" "$@" || status=$?
if [ -n "$demo_pid" ]; then kill "$demo_pid" 2>/dev/null || true; fi
exit $status
