#!/usr/bin/env bash
# Every counted text in the sources has its English forms in the catalogue: lupdate run over the sources
# into a copy of it leaves no plural text unfinished.
#   catalogue-current.sh LUPDATE CATALOGUE SOURCE-LIST SOURCE-DIR
set -uo pipefail
lupdate="$1"; catalogue="$2"; sources="$3"; root="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$catalogue" "$work/sorvel_en.ts"
"$lupdate" -pluralonly -locations none -target-language en -I "$root" "@$sources" -ts "$work/sorvel_en.ts" \
  >"$work/lupdate.log" 2>&1 || { cat "$work/lupdate.log"; echo "FAIL: lupdate"; exit 1; }
grep -q '<source>%n track(s)</source>' "$work/sorvel_en.ts" || { echo "FAIL: lupdate found no counted text"; exit 1; }
if grep -q 'type="unfinished"' "$work/sorvel_en.ts"; then
  echo "FAIL: counted texts without English forms (run the update_translations target, then"
  echo "translations/fill-english-plurals.py):"
  grep -B3 'type="unfinished"' "$work/sorvel_en.ts" | grep '<source>'
  exit 1
fi
if grep -q 'type="vanished"\|type="obsolete"' "$work/sorvel_en.ts"; then
  echo "FAIL: the catalogue holds texts the sources no longer have:"
  grep -B3 'type="vanished"\|type="obsolete"' "$work/sorvel_en.ts" | grep '<source>'
  exit 1
fi
echo "catalogue: $(grep -c '<message numerus="yes">' "$work/sorvel_en.ts") counted texts, each with its English forms"
