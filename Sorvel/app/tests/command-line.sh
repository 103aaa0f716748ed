#!/usr/bin/env bash
# The command line is read before anything else: --help and --version answer without a display, a
# store or a log; bad options and server addresses with a user name or password end the app with
# status 2 and a clear message that never repeats the password, and leave nothing behind.
set -uo pipefail
app="$1"
. "$(dirname "$0")/lib.sh"
private_home
# No display at all: reading the options must not need one.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export SORVEL_PASSWORD=demo
failures=0

# args | expected status | text the output must hold (grep -F)
cases=(
  "--help|0|--sign-in URL"
  "-h|0|--user NAME"
  "--version|0|Sorvel "
  "--bogus|2|unknown option --bogus"
  "--sign-in|2|--sign-in needs a value"
  "--sign-in ftp://example.org --user demo|2|needs an http or https server address"
  "--sign-in http://127.0.0.1:9|2|--sign-in URL needs --user NAME"
  "--sign-in http://demo:Secret-A1@127.0.0.1:9 --user demo|2|must not contain a user name or password"
  "--sign-in http://demo@127.0.0.1:9 --user demo|2|must not contain a user name or password"
  "--sign-in http://:Secret-B2@127.0.0.1:9 --user demo|2|must not contain a user name or password"
  "--sign-in demo:Secret-C3@127.0.0.1:9 --user demo|2|must not contain a user name or password"
  "--sign-in https://us%40er:Secret-D4%21@example.org/jellyfin --user demo|2|must not contain a user name or password"
  "--sign-in HTTP://demo:Secret-E5@[::1]:8096 --user demo|2|must not contain a user name or password"
)
for case in "${cases[@]}"; do
  IFS='|' read -r args want text <<<"$case"
  # shellcheck disable=SC2086
  out="$("$app" $args 2>&1 </dev/null)"
  status=$?
  if [ "$status" -ne "$want" ] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL: sorvel $args: status $status (want $want), output:"; echo "$out"; failures=$((failures + 1))
  fi
  if grep -q "Secret-" <<<"$out"; then
    echo "FAIL: sorvel $args repeats the password:"; echo "$out"; failures=$((failures + 1))
  fi
done

# Nothing was touched: no store, settings or log.
if [ -n "$(ls -A "$home")" ]; then
  echo "FAIL: reading the command line left files behind:"; find "$home"; failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
