#!/usr/bin/env bash
# The manual pages and --help say the same: every option, command and environment variable one names, the
# other names too.
#   manual-pages.sh SORVEL SORVEL-PLAY MAN-FOLDER
set -uo pipefail
sorvel="$1"
play="$2"
man="$3"
failures=0
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Words that name an option (--x), a variable (SORVEL_X) or, for sorvel, a command (the first word of a
# line of its command list).
help_words() {
  { grep -oE -- '--[a-z][a-z-]*' "$1"
    grep -oE 'SORVEL_[A-Z_]+' "$1"
    if [ "$2" = sorvel ]; then sed -n '/^Commands/,$p' "$1" | grep -oE '^  [a-z][a-z-]+' | sed 's/^  //'; fi; } | sort -u
}
page_text() { groff -man -Tascii -P-c -P-b -P-u "$1" 2>/dev/null | col -b; }

compare() {
  local name="$1" help="$2" page="$3"
  page_text "$page" >"$work/$name.page"
  [ -s "$work/$name.page" ] || { echo "FAIL: $page renders empty"; failures=$((failures + 1)); return; }
  help_words "$help" "$name" >"$work/$name.help-words"
  [ -s "$work/$name.help-words" ] || { echo "FAIL: $name --help names nothing"; failures=$((failures + 1)); return; }
  while read -r word; do
    grep -qE -- "(^|[^a-z-])${word}([^a-z-]|$)" "$work/$name.page" \
      || { echo "FAIL: $name --help names $word, its manual page does not"; failures=$((failures + 1)); }
  done <"$work/$name.help-words"
  grep -oE -- '--[a-z][a-z-]*' "$work/$name.page" | sort -u | while read -r word; do
    grep -qE -- "(^|[^a-z-])${word}([^a-z-]|$)" "$help" || echo "$word"
  done >"$work/$name.extra"
  if [ -s "$work/$name.extra" ]; then
    echo "FAIL: the $name manual page names options --help does not: $(tr '\n' ' ' <"$work/$name.extra")"
    failures=$((failures + 1))
  fi
}

"$sorvel" --help >"$work/sorvel.help" || { echo "FAIL: sorvel --help"; exit 1; }
QT_QPA_PLATFORM=offscreen "$play" --help >"$work/play.help" || { echo "FAIL: sorvel-play --help"; exit 1; }
compare sorvel "$work/sorvel.help" "$man/sorvel.1"
compare sorvel-play "$work/play.help" "$man/sorvel-play.1"
for section in "EXIT STATUS" ENVIRONMENT FILES; do
  grep -q "^$section" "$work/sorvel.page" || { echo "FAIL: sorvel(1) has no $section"; failures=$((failures + 1)); }
done
for file in Sorvel.sqlite sorvel.log; do
  grep -q "$file" "$work/sorvel.page" || { echo "FAIL: sorvel(1) does not name $file"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ]
