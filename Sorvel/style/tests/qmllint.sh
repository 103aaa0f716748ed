#!/usr/bin/env bash
# Runs Qt's qmllint over the QML files of every module the build defines, with the build's modules on the
# import path, and fails on a warning of the kinds that hide a fault until the line runs: unqualified
# access, an unknown type, an unknown property, a failed import. Arguments: the source tree, the build
# folder. A module not yet clean is listed in `pending` with the warnings it had: it fails when it has
# more; with fewer its number here is to be lowered, and with none it leaves the list.
set -euo pipefail
root="$1"
build="$2"
qmllint="${QMLLINT:-/usr/lib/qt6/bin/qmllint}"
qt_qml="$(/usr/lib/qt6/bin/qtpaths6 --query QT_INSTALL_QML 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/qml)"
# Warnings counted by module folder. Most are ids read inside a file's own Components: Qt 6.4's qmllint
# follows them only under `pragma ComponentBehavior: Bound`, whose components its Loader, a list's
# header, footer and section headings refuse to instantiate ("Cannot instantiate bound component outside
# its creation context"): Sorvel.Style's ComponentHost makes them in a Loader's place, and what a list
# makes is a file of its own.
declare -A pending=()
# What Qt 6.4's qmllint reports wrongly: Qt.size() is a QSizeF that the engine turns into the QSize a
# sourceSize takes, Qt.application is a QQuickApplication, which has the font, Qt.callLater is a
# function its QtQml type description lists as a read-only QJSValue property, and StandardKey (QtQuick's
# name for QKeySequence's keys) is a value type, whose enum qmllint does not look into. Each warning is
# matched with the line of code it names (after " :: ").
false_reports='Cannot assign binding of type QSizeF to QSize|Property "font" not found on type "QQmlApplication"|Property "callLater" is a QJSValue property|Unqualified access :: .*[^.[:alnum:]_]StandardKey\.[[:alpha:]]'
# It types an array literal as a QVariantList, which has none of a JavaScript array's methods.
false_reports+='|Property "filter" not found on type "QVariantList"'
levels=(--unqualified warning --type warning --property warning --import warning)
for category in alias deferred-property-id deprecated inheritance-cycle multiline-strings required signal with \
  unused-imports compiler controls-sanity multiple-attached-objects plugin; do
  levels+=("--$category" disable)
done

# Each module's import folder: where its qmldir lies, less the folders of its name.
imports=()
modules=()
while IFS= read -r qmldir; do
  uri="$(awk '$1 == "module" { print $2 }' "$qmldir")"
  folder="$(dirname "$qmldir")"
  imports+=(-I "${folder%/"${uri//.//}"}")
  # The module's folder in the tree is the build folder it was defined in.
  defined="${folder#"$build"/}"
  modules+=("${defined%/"${uri//.//}"}")
done < <(find "$build" -name qmldir -not -path '*/.rcc/*' -not -path '*/_deps/*' | sort)
((${#modules[@]} > 0)) || { echo "qmllint: no QML module in $build: build it first" >&2; exit 1; }

status=0
declare -A seen=()
for module in "${modules[@]}"; do
  seen[$module]=1
  resources=()
  for qrc in "$build/$module"/.rcc/*.qrc; do resources+=(--resource "$qrc"); done
  # The module's own QML files, as the build listed them.
  mapfile -t files < <(grep -ho '>[^<]*\.qml<' "$build/$module"/.rcc/*raw_qml*.qrc | tr -d '<>' | sort -u)
  ((${#files[@]} > 0)) || continue
  # Components bound to the file that makes them, so that qmllint follows the ids they read.
  for file in "${files[@]}"; do
    [[ "$file" = /* ]] || file="$root/$module/$file"
    grep -q '^pragma ComponentBehavior: Bound$' "$file" ||
      { echo "=== ${file#"$root"/} lacks pragma ComponentBehavior: Bound"; status=1; }
  done
  report="$(cd "$root/$module" && "$qmllint" --bare "${imports[@]}" -I "$qt_qml" "${levels[@]}" "${resources[@]}" \
    "${files[@]}" 2>&1 || true)"
  # Each warning with the line of code qmllint shows under it.
  warnings="$(awk '/^Warning: / { if (w != "") print w; w = $0; coded = 0; next }
                   w != "" && !coded { w = w " :: " $0; coded = 1 }
                   END { if (w != "") print w }' <<<"$report" | grep -vE "$false_reports" || true)"
  count=0
  [ -z "$warnings" ] || count="$(wc -l <<<"$warnings")"
  allowed="${pending[$module]:-0}"
  if ((count > allowed)); then
    echo "=== $module: $count qmllint warnings, $allowed allowed"
    sed "s|$root/||" <<<"$warnings"
    status=1
  elif ((count < allowed)); then
    echo "=== $module: $count qmllint warnings, fewer than the $allowed listed: lower its number in pending"
  else
    echo "=== $module: $count qmllint warnings${pending[$module]:+ (pending)}"
  fi
done
for module in "${!pending[@]}"; do
  [ -n "${seen[$module]:-}" ] || { echo "=== $module is pending but defines no QML module"; status=1; }
done
exit $status
