#!/usr/bin/env bash
# A store that cannot be opened ends the app with "Error: " and the reason as a sentence, a non-zero
# status and no crash; the log keeps the detailed reason. The reason is shown in a window too (here closed
# by the quit timer, as Quit), and a file left as it was.
set -uo pipefail
app="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/data/Sorvel"
head -c 8192 /dev/urandom > "$home/data/Sorvel/Sorvel.sqlite"   # not a database
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state"
export QT_QPA_PLATFORM=offscreen SORVEL_QUIT_AFTER_MS=1500
out="$("$app" 2>&1)"
status=$?
echo "$out"
if [ "$status" -eq 0 ] || [ "$status" -ge 128 ]; then
  echo "expected a plain failure status, got $status"
  exit 1
fi
grep -q "^Error: " <<<"$out"
grep -q "^Error: Sorvel's library database is damaged and cannot be read." <<<"$out"
grep -q "the store could not be opened (error=" "$home/state/Sorvel/sorvel.log"
grep -q "the store's error is shown in a window (canSetAside=true)" "$home/state/Sorvel/sorvel.log"
[ "$(ls "$home/data/Sorvel" | grep -c '^Sorvel.sqlite')" -eq 1 ] || { echo "the file did not stay as it was:"; ls "$home/data/Sorvel"; exit 1; }
