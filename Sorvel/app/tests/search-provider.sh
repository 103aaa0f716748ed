#!/usr/bin/env bash
# The desktop search end to end, on this script's own session bus: the app signs in to the demo
# library and indexes it; the bus starts the search helper for a search (as GNOME Shell's would), which
# finds the demo album by its name; activating that result opens the album's page in the running app.
set -uo pipefail
app="$1"; server="$2"; data="$3"
# Its own session bus, which finds the helper through the service file in $data.
if [ -z "${SORVEL_APP_TEST_ISOLATED:-}" ]; then
  here="$(cd "$(dirname "$0")" && pwd)"
  exec env -u SORVEL_SERVICES_INNER SORVEL_APP_TEST_ISOLATED=1 XDG_DATA_DIRS="$data:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" \
    bash "$here/../../../scripts/with-test-services.sh" "$0" "$@"
fi
. "$(dirname "$0")/lib.sh"
private_home
export QT_QPA_PLATFORM=offscreen SORVEL_AUDIO_OUTPUT=null
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# The helper the bus starts reads this run's data folder, as it would the user's.
gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.UpdateActivationEnvironment \
  "{'HOME': '$HOME', 'XDG_DATA_HOME': '$XDG_DATA_HOME', 'XDG_CACHE_HOME': '$XDG_CACHE_HOME'}" >/dev/null \
  || fail "the bus took no activation environment"
provider=(--session --dest dev.vanto.Sorvel.SearchProvider --object-path /dev/vanto/Sorvel/SearchProvider)

start_test_server "$server" --demo
mkfifo "$scratch/app.out"
SORVEL_DEMO_SERVER="$server_url" "$app" >"$scratch/app.out" 2>&1 </dev/null &
app_pid=$!
exec 4<"$scratch/app.out"
wait_for() {
  while IFS= read -r line <&4; do
    echo "$line" >>"$scratch/app.log"
    case "$line" in *"$1"*) return 0 ;; esac
  done
  return 1
}

if wait_for "indexed "; then
  album="$("$app" suggest albums | head -1)"
  id="$(cut -f1 <<<"$album")"; title="$(cut -f2 <<<"$album")"
  terms="$(python3 -c 'import json, sys; print("[" + ", ".join(json.dumps(w) for w in sys.argv[1].split()) + "]")' "$title")"
  out="$(gdbus call "${provider[@]}" --method org.gnome.Shell.SearchProvider2.GetInitialResultSet "$terms" 2>&1)"
  grep -qF "'album:$id'" <<<"$out" || fail "searching $terms found $out, not album:$id"
  out="$(gdbus call "${provider[@]}" --method org.gnome.Shell.SearchProvider2.GetResultMetas "['album:$id']" 2>&1)"
  grep -qF "$(python3 -c 'import sys; print(sys.argv[1].split()[0])' "$title")" <<<"$out" || fail "the result's meta is $out"
  # KRunner: the exact title is an exact match (type 100); a part of it only a possible one (30).
  prefix="$(python3 -c 'import sys; print(sys.argv[1].split()[0][:3])' "$title")"
  for query in "$title" "$prefix"; do
    want=30; [ "$query" = "$title" ] && want=100
    out="$(gdbus call "${provider[@]}" --method org.kde.krunner1.Match "$query" 2>&1)"
    entry="$(grep -oE "'album:$id'[^)]*" <<<"$out" | head -1)"
    [ -n "$entry" ] || { fail "KRunner found $out for \"$query\", not album:$id"; continue; }
    grep -qE ", $want, [0-9.]+, \{" <<<"$entry" || fail "KRunner gave \"$query\" the result $entry, not type $want"
  done
  gdbus call "${provider[@]}" --method org.gnome.Shell.SearchProvider2.ActivateResult "album:$id" "$terms" 0 >/dev/null \
    || fail "ActivateResult failed"
  wait_for "a search result opened; the page shown is " || fail "the app did not open the result"
  [[ "$line" == *"the page shown is album(nil, $id, nil)"* ]] || fail "the result opened $line"
else
  fail "the app did not sign in and index"
fi
kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null
# The helper the bus started would stay for its idle minutes, holding this test's output open.
helper="$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.GetConnectionUnixProcessID dev.vanto.Sorvel.SearchProvider 2>/dev/null \
  | sed -n 's/.*uint32 \([0-9]*\).*/\1/p')"
[ -n "$helper" ] && { kill "$helper"; tail --pid="$helper" -f /dev/null; }
[ "$failures" -eq 0 ] || { echo "--- app output:"; cat "$scratch/app.log"; }
[ "$failures" -eq 0 ]
