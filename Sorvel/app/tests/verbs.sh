#!/usr/bin/env bash
# The verbs as processes: with no instance running they fail with a message and touch nothing; against
# a running instance (offscreen, signed in to the test server, on this script's own session bus)
# `shuffle-all` changes what it plays and `current-track --json` prints that track, and no verb raises
# its window.
set -uo pipefail
app="$1"; server="$2"
# Its own session bus and keyring: the app claims its bus name and the default credentials item.
if [ -z "${SORVEL_APP_TEST_ISOLATED:-}" ]; then
  here="$(cd "$(dirname "$0")" && pwd)"
  exec env -u SORVEL_SERVICES_INNER SORVEL_APP_TEST_ISOLATED=1 \
    bash "$here/../../../scripts/with-test-services.sh" "$0" "$@"
fi
. "$(dirname "$0")/lib.sh"
private_home
export QT_QPA_PLATFORM=offscreen SORVEL_AUDIO_OUTPUT=null
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# verb args | expected status | text the output must hold (grep -F); no instance runs yet
cases=(
  "shuffle-all|1|Sorvel is not running. Start Sorvel, then try again."
  "current-track --json|1|Sorvel is not running."
  "play-album some-id --shuffle|1|Sorvel is not running."
  "play-album|1|play-album needs an id."
  "play-artist a b|1|play-artist takes no argument b."
  "current-track --shuffle|1|current-track has no option --shuffle."
)
for case in "${cases[@]}"; do
  IFS='|' read -r args want text <<<"$case"
  # shellcheck disable=SC2086
  out="$("$app" $args 2>&1 </dev/null)"
  status=$?
  { [ "$status" -eq "$want" ] && grep -qF -- "$text" <<<"$out"; } || fail "sorvel $args: status $status (want $want): $out"
done
out="$("$app" --help)" || fail "--help failed"
for verb in "play-album ID [--shuffle]" "shuffle-all" "shuffle-favorites" "shuffle-downloads" "current-track [--json]" \
            "Shuffle all tracks in Sorvel"; do
  grep -qF -- "$verb" <<<"$out" || fail "--help does not list $verb"
done
[ -z "$(ls -A "$home")" ] || { fail "a verb left files behind:"; find "$home"; }

start_test_server "$server" --artists 5 --albums 10 --tracks 60
mkfifo "$scratch/app.out"
SORVEL_PASSWORD=demo "$app" --sign-in "$server_url" --user demo >"$scratch/app.out" 2>&1 </dev/null &
app_pid=$!
exec 4<"$scratch/app.out"
# wait_for TEXT: reads the app's output until a line holds TEXT; sets line. False when the app ended.
wait_for() {
  while IFS= read -r line <&4; do
    echo "$line" >>"$scratch/app.log"
    case "$line" in *"$1"*) return 0 ;; esac
  done
  return 1
}
stop_app() { kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; }

if wait_for "sync() pageSize=200 completed"; then
  out="$("$app" current-track 2>&1)"; status=$?
  { [ "$status" -eq 1 ] && grep -qF "Nothing is playing." <<<"$out"; } || fail "current-track before playing: $status: $out"

  out="$("$app" shuffle-all 2>&1)"; status=$?
  { [ "$status" -eq 0 ] && grep -qF "Shuffling all songs." <<<"$out"; } || fail "shuffle-all: $status: $out"
  # What the instance plays changes: the player moves to a track, and then the main thread reads that
  # track as the current one (the first line naming it after the move).
  # (A move to no item, "nil", comes first when the old queue is cleared.)
  started=nil
  while [ "$started" = nil ] && wait_for "audioPlayerItemDidChange item="; do
    started="${line##*item=}"; started="${started%% *}"
  done
  if [ "$started" != nil ]; then
    wait_for "fetch, track.id=$started" || fail "the instance did not read the track it started"
  else
    fail "the instance did not start a track"
  fi

  json="$("$app" current-track --json 2>&1)"; status=$?
  [ "$status" -eq 0 ] || fail "current-track --json: $status: $json"
  id="$(python3 -c '
import json, sys
track = json.loads(sys.argv[1])
assert set(track) == {"id", "title", "artist", "albumArtist", "album", "duration"}, track
assert track["title"] and track["album"] and isinstance(track["duration"], (int, float)) and track["duration"] > 0, track
print(track["id"])' "$json")" || fail "current-track --json printed $json"
  plain="$("$app" current-track)" || fail "current-track failed"
  [[ "$plain" == *" — "*"("*":"*")" ]] || fail "current-track printed $plain"
  # Nothing else was asked for, so it is the track that shuffle-all started.
  [ "$id" = "$started" ] || fail "current-track printed $id, not the started $started"
  stop_app
  cat <&4 >>"$scratch/app.log"
  ! grep -q "a second start asked for the window" "$scratch/app.log" || fail "a verb raised the window"
else
  fail "the app did not sign in and sync"
fi
stop_app
[ "$failures" -eq 0 ] || { echo "--- app output:"; cat "$scratch/app.log"; }
[ "$failures" -eq 0 ]
