#!/usr/bin/env bash
# Headless: the app signs in to a server, runs the start-up full sync, and on the next launch restores
# the session from the stored credentials and runs the refresh. Needs the test services (Secret Service).
set -euo pipefail
app="$1"; server="$2"
# Its own session bus and keyring: the app claims the MPRIS name and the default credentials item, which
# tests running beside it must not see.
if [ -z "${SORVEL_APP_TEST_ISOLATED:-}" ]; then
  here="$(cd "$(dirname "$0")" && pwd)"
  exec env -u SORVEL_SERVICES_INNER SORVEL_APP_TEST_ISOLATED=1 \
    bash "$here/../../../scripts/with-test-services.sh" "$0" "$@"
fi
home="$(mktemp -d)"
cleanup() { [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true; rm -rf "$home"; }
trap cleanup EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state"
export QT_QPA_PLATFORM=offscreen SORVEL_AUDIO_OUTPUT=null

"$server" --artists 10 --albums 30 --tracks 300 --port 0 >"$home/server.log" 2>&1 &
pid=$!
for _ in $(seq 300); do grep -q "listening on" "$home/server.log" && break; sleep 0.1; done
url="$(grep -o 'http://127.0.0.1:[0-9]*' "$home/server.log" | head -1)"
[ -n "$url" ] || { cat "$home/server.log"; exit 1; }

first="$(SORVEL_PASSWORD=demo SORVEL_QUIT_AFTER_MS=10000 "$app" --sign-in "$url" --user demo 2>&1)" || { echo "$first"; exit 1; }
echo "$first"
grep -q "signed in" <<<"$first"
grep -Eq "sync\(\) pageSize=200 completed" <<<"$first"

second="$(SORVEL_QUIT_AFTER_MS=6000 "$app" </dev/null 2>&1)" || { echo "$second"; exit 1; }
echo "$second"
grep -Eq "refresh\(\) pageSize=200 completed" <<<"$second"
# The password never reaches the log.
! grep -rq "SORVEL_PASSWORD\|password=demo" "$home/state" 2>/dev/null
