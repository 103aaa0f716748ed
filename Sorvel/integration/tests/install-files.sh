#!/usr/bin/env bash
# `cmake --install` places the launcher entry, the search helper with its D-Bus service, the GNOME Shell
# search-provider file and the KRunner file, and the launcher entry is valid.
set -uo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
failures=0
for file in bin/sorvel libexec/sorvel-search-provider share/applications/dev.vanto.Sorvel.desktop \
            share/dbus-1/services/dev.vanto.Sorvel.SearchProvider.service \
            share/gnome-shell/search-providers/dev.vanto.Sorvel.search-provider.ini \
            share/krunner/dbusplugins/dev.vanto.Sorvel.krunner.desktop; do
  [ -f "$prefix/$file" ] || { echo "FAIL: $file is not installed"; failures=$((failures + 1)); }
done
desktop-file-validate "$prefix/share/applications/dev.vanto.Sorvel.desktop" || failures=$((failures + 1))
service="$prefix/share/dbus-1/services/dev.vanto.Sorvel.SearchProvider.service"
grep -qx "Name=dev.vanto.Sorvel.SearchProvider" "$service" && grep -q "^Exec=/.*/sorvel-search-provider$" "$service" \
  || { echo "FAIL: the service file reads:"; cat "$service"; failures=$((failures + 1)); }
ini="$prefix/share/gnome-shell/search-providers/dev.vanto.Sorvel.search-provider.ini"
for line in "DesktopId=dev.vanto.Sorvel.desktop" "BusName=dev.vanto.Sorvel.SearchProvider" \
            "ObjectPath=/dev/vanto/Sorvel/SearchProvider" "Version=2"; do
  grep -qx "$line" "$ini" || { echo "FAIL: the search provider file lacks $line"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ]
