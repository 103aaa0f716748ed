#!/usr/bin/env bash
# The desktop file is valid, and offers exactly the three shuffle actions, in order, each with its
# name, themed icon and the verb it runs.
set -uo pipefail
file="$1"
failures=0
desktop-file-validate "$file" || { echo "FAIL: desktop-file-validate"; failures=$((failures + 1)); }

# The value of KEY in GROUP.
value() {
  awk -v group="[$1]" -v key="$2" '
    /^\[/ { in_group = ($0 == group); next }
    in_group && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }' "$file"
}

[ "$(value "Desktop Entry" Actions)" = "shuffle-all;shuffle-favorites;shuffle-downloads;" ] \
  || { echo "FAIL: Actions is '$(value "Desktop Entry" Actions)'"; failures=$((failures + 1)); }
groups="$(grep -c '^\[Desktop Action ' "$file")"
[ "$groups" -eq 3 ] || { echo "FAIL: $groups action groups"; failures=$((failures + 1)); }

# action | name | exec
cases=(
  "shuffle-all|Shuffle all|sorvel shuffle-all"
  "shuffle-favorites|Shuffle favorites|sorvel shuffle-favorites"
  "shuffle-downloads|Shuffle downloads|sorvel shuffle-downloads"
)
for case in "${cases[@]}"; do
  IFS='|' read -r action name exec <<<"$case"
  group="Desktop Action $action"
  [ "$(value "$group" Name)" = "$name" ] || { echo "FAIL: $action is named '$(value "$group" Name)'"; failures=$((failures + 1)); }
  [ "$(value "$group" Exec)" = "$exec" ] || { echo "FAIL: $action runs '$(value "$group" Exec)'"; failures=$((failures + 1)); }
  icon="$(value "$group" Icon)"
  # A themed icon is a name, never a path.
  { [ -n "$icon" ] && [[ "$icon" != */* ]]; } || { echo "FAIL: $action has the icon '$icon'"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ]
