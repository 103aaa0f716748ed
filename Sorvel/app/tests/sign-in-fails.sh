#!/usr/bin/env bash
# A sign-in asked for on the command line that fails (wrong password, a refused connection, TLS to a
# plain port) prints the error as a sentence and ends the app with status 1, without waiting to be quit.
# The log it leaves is its owner's alone (folder 0700, files 0600, also those of earlier versions) and
# holds no password; so are the store, the settings and the reports. A password typed at a terminal is
# not echoed.
set -uo pipefail
app="$1"; server="$2"
. "$(dirname "$0")/lib.sh"
private_home
export QT_QPA_PLATFORM=offscreen SORVEL_AUDIO_OUTPUT=null
# Only a cap for the old behaviour (an empty window until quit); a passing run never reaches it.
export SORVEL_QUIT_AFTER_MS=60000

# A port nobody listens on: that of a server that has stopped.
start_test_server "$server"; closed_url="$server_url"; stop_test_server "$server_pid"
start_test_server "$server"
# A log folder of an earlier version, readable by everyone.
mkdir -p "$home/state/Sorvel" && chmod 0755 "$home/state/Sorvel"
echo old >"$home/state/Sorvel/sorvel.1.log" && chmod 0644 "$home/state/Sorvel/sorvel.1.log"
# And a data folder of one, with a file in it readable by everyone.
mkdir -p "$home/data/Sorvel/Old" && chmod 0755 "$home/data/Sorvel" "$home/data/Sorvel/Old"
echo old >"$home/data/Sorvel/Old/file" && chmod 0644 "$home/data/Sorvel/Old/file"
https_url="https://${server_url#http://}"
failures=0

# address | password | text the error must hold
cases=(
  "$server_url|Wrong-Pw-7|Error: sign-in failed: No user found with matching credentials"
  "$closed_url|demo|Error: sign-in failed: The server refused the connection."
  "$https_url|demo|Error: sign-in failed: No secure connection to the server could be made."
)
for case in "${cases[@]}"; do
  IFS='|' read -r url password text <<<"$case"
  out="$(SORVEL_PASSWORD="$password" "$app" --sign-in "$url" --user demo 2>&1 </dev/null)"
  status=$?
  if [ "$status" -ne 1 ] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL: sign-in to $url with $password: status $status (want 1), output:"; echo "$out"; failures=$((failures + 1))
  fi
done

for entry in "700 $home/state/Sorvel" "600 $home/state/Sorvel/sorvel.log" "600 $home/state/Sorvel/sorvel.1.log"; do
  read -r want path <<<"$entry"
  mode="$(stat -c %a "$path" 2>&1)"
  if [ "$mode" != "$want" ]; then
    echo "FAIL: $path has mode $mode, want $want"; failures=$((failures + 1))
  fi
done
# Nothing the app keeps may be read by another user.
for folder in "$home/data" "$home/config" "$home/cache" "$home/state"; do
  [ -d "$folder" ] || continue
  open="$(find "$folder" -mindepth 1 -perm /077 2>&1)"
  if [ -n "$open" ]; then
    echo "FAIL: readable by others:"; ls -ld $open; failures=$((failures + 1))
  fi
done
[ -f "$home/data/Sorvel/Sorvel.sqlite" ] || { echo "FAIL: no store was made"; failures=$((failures + 1)); }

# At a terminal: the prompt comes, the password typed after it is not echoed, the sign-in still fails.
out="$(python3 - "$app" "$server_url" <<'PY'
import os, pty, sys
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], [sys.argv[1], "--sign-in", sys.argv[2], "--user", "demo"])
seen = b""
def read():
    global seen
    try:
        chunk = os.read(fd, 4096)
    except OSError:
        chunk = b""
    seen += chunk
    return chunk
while b"Password for demo: " not in seen and read():
    pass
os.write(fd, b"Typed-Pw-8\n")
while read():
    pass
os.waitpid(pid, 0)
sys.stdout.write(seen.decode(errors="replace"))
PY
)"
if grep -qF "Typed-Pw-8" <<<"$out" || ! grep -qF "No user found with matching credentials" <<<"$out"; then
  echo "FAIL: a password typed at a terminal, output:"; echo "$out"; failures=$((failures + 1))
fi

if grep -rq "Wrong-Pw-7" "$home"; then
  echo "FAIL: the password was kept:"; grep -r "Wrong-Pw-7" "$home"; failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
