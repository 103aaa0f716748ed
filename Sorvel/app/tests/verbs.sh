#!/usr/bin/env bash
# The verbs as processes, on this script's own session bus: bad input fails before anything is asked;
# with no instance running a verb starts one and is answered once it has restored its session (signed
# out: "Not signed in"; signed in: it plays); against a running instance (offscreen, signed in to the
# test server) `shuffle-all` changes what it plays, `current-track --json` prints that track, `find`
# lists, an ambiguous `--search` exits 2 and plays nothing; and no verb raises the window.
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
log_file="$XDG_STATE_HOME/Sorvel/sorvel.log"

# run VERB ARGS...: sets out (standard output and error) and status.
run() { out="$("$app" "$@" 2>&1 </dev/null)"; status=$?; }
# expect STATUS TEXT VERB ARGS...: the verb ends with STATUS and its output holds TEXT.
expect() {
  local want="$1" text="$2"; shift 2
  run "$@"
  { [ "$status" -eq "$want" ] && grep -qF -- "$text" <<<"$out"; } || fail "sorvel $*: status $status (want $want): $out"
}
# The instance that owns the app's bus name, when one runs.
instance_pid() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetConnectionUnixProcessID dev.vanto.Sorvel 2>/dev/null | sed -n 's/.*uint32 \([0-9]*\).*/\1/p'
}
# Ends the instance a verb started (not a child of this script) and waits until it has gone.
stop_instance() {
  local pid; pid="$(instance_pid)"
  [ -n "$pid" ] || return 0
  kill "$pid"
  tail --pid="$pid" -f /dev/null
}

# Bad input: nothing is asked, nothing starts, no file is written.
cases=(
  "play-album|play-album needs an id or --search TEXT."
  "play-artist a b|play-artist takes no argument b."
  "play-album a --search b|play-album takes an id or --search, not both."
  "current-track --shuffle|current-track has no option --shuffle."
  "find albums|find needs a kind"
  "find genres rock|find knows no kind genres."
  "suggest|suggest needs a kind"
  "select-server|select-server needs a stored server's id or --default."
  "load-eq-preset|load-eq-preset needs a preset's id or name."
)
for case in "${cases[@]}"; do
  IFS='|' read -r args text <<<"$case"
  # shellcheck disable=SC2086
  expect 1 "$text" $args
done
out="$("$app" --help)" || fail "--help failed"
for verb in "play-album ID|--search TEXT [--shuffle]" "shuffle-all" "shuffle-favorites" "shuffle-downloads" \
            "current-track [--json]" "load-eq-preset ID|NAME" "select-server ID|--default" "find KIND TEXT" \
            "suggest KIND" "open IDENTIFIER" "Shuffle all tracks in Sorvel" "Shuffle favorites in Sorvel" \
            "Shuffle downloads in Sorvel"; do
  grep -qF -- "$verb" <<<"$out" || fail "--help does not list $verb"
done
[ -z "$(ls -A "$home")" ] || { fail "a verb left files behind:"; find "$home"; }

# No instance and no account: the verb starts Sorvel, which answers once it knows nobody is signed in.
expect 1 "Not signed in." shuffle-all
[ -n "$(instance_pid)" ] || fail "shuffle-all did not start Sorvel"
expect 1 "Not signed in." find albums a
expect 1 "There is no equalizer preset" load-eq-preset Warm
stop_instance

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
  expect 1 "Nothing is playing." current-track
  expect 1 "There is no album with the id no-such-album." play-album no-such-album
  expect 1 "There are no downloaded songs to shuffle." shuffle-downloads

  # Every album, one line each; an ambiguous search lists them, exits 2 and plays nothing.
  run suggest albums
  albums="$out"
  [ "$status" -eq 0 ] && [ "$(wc -l <<<"$albums")" -ge 2 ] || fail "suggest albums: $status: $albums"
  first_id="$(head -1 <<<"$albums" | cut -f1)"; first_title="$(head -1 <<<"$albums" | cut -f2)"
  run find albums "$first_title"
  grep -qF "$first_id" <<<"$out" || fail "find albums $first_title: $out"
  # A letter that two titles hold (the album search ignores case).
  common="$(python3 -c 'import sys
titles = [l.split("\t")[1].lower() for l in sys.stdin.read().splitlines()]
print(next(c for c in "abcdefghijklmnopqrstuvwxyz" if sum(c in t for t in titles) >= 2))' <<<"$albums")"
  expect 2 "Several albums match" play-album --search "$common" --shuffle
  [ "$(grep -c $'\t' <<<"$out")" -ge 2 ] || fail "the ambiguous search listed $out"
  expect 1 "Nothing is playing." current-track

  expect 0 "Shuffling all songs." shuffle-all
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

  # The unique album by its whole title plays.
  unique="$(cut -f2 <<<"$albums" | while read -r t; do [ "$(grep -ciF -- "$t" <<<"$(cut -f2 <<<"$albums")")" -eq 1 ] && { echo "$t"; break; }; done)"
  if [ -n "$unique" ]; then
    expect 0 "Playing the album." play-album --search "$unique"
  fi
  stop_app
  cat <&4 >>"$scratch/app.log"
  ! grep -q "a second start asked for the window" "$scratch/app.log" || fail "a verb raised the window"

  # No instance, an account stored: the verb waits until the started Sorvel has restored the session.
  expect 0 "Shuffling all songs." shuffle-all
  [ -n "$(instance_pid)" ] || fail "shuffle-all did not start Sorvel"
  stop_instance
else
  fail "the app did not sign in and sync"
fi
stop_app
[ "$failures" -eq 0 ] || { echo "--- app output:"; cat "$scratch/app.log"; [ -f "$log_file" ] && tail -50 "$log_file"; }
[ "$failures" -eq 0 ]
