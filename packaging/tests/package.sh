#!/usr/bin/env bash
# The Debian package made from a build folder: its name, its files, its Depends and Recommends, lintian
# without errors, and the programs and desktop files unpacked from it.
#   package.sh BUILD-FOLDER VERSION SOURCE-FOLDER SCREENSHOTS-URL
set -uo pipefail
build="$1"
version="$2"
source="$3"
screenshots_url="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A fresh output folder: CPack stages the install there, never in the build folder's own tree.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb="$work/out/sorvel_${version}_amd64.deb"
[ -f "$deb" ] || { ls "$work/out"; echo "FAIL: no $deb"; exit 1; }

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
for file in /usr/bin/sorvel /usr/bin/sorvel-play /usr/libexec/sorvel-search-provider \
            /usr/share/applications/dev.vanto.Sorvel.desktop \
            /usr/share/dbus-1/services/dev.vanto.Sorvel.SearchProvider.service \
            /usr/share/gnome-shell/search-providers/dev.vanto.Sorvel.search-provider.ini \
            /usr/share/krunner/dbusplugins/dev.vanto.Sorvel.krunner.desktop \
            /usr/share/icons/hicolor/scalable/apps/dev.vanto.Sorvel.svg \
            /usr/share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256,512x512}/apps/dev.vanto.Sorvel.png \
            /usr/share/metainfo/dev.vanto.Sorvel.metainfo.xml \
            /usr/share/man/man1/sorvel.1.gz /usr/share/man/man1/sorvel-play.1.gz \
            /usr/share/man/man1/sorvel-search-provider.1.gz \
            /usr/share/doc/sorvel/copyright /usr/share/doc/sorvel/changelog.gz; do
  grep -qx "$file" "$work/files" || fail "the package lacks $file"
done
# Only the app: no test program, benchmark, test server or development file.
if grep -E 'test|bench|fuzz|screenshots|render-icon|/include/|\.a$|cmake' "$work/files"; then
  fail "the package holds the files above, which are not the app's"
fi

# Whether a Depends or Recommends field names a package (alone, with a version, or as an alternative).
names() { tr ',|' '\n\n' <<<"$1" | sed 's/^ *//; s/ .*//' | grep -qxF "$2"; }
depends="$(dpkg-deb -f "$deb" Depends)"
recommends="$(dpkg-deb -f "$deb" Recommends)"
echo "Depends: $depends"
echo "Recommends: $recommends"
# Linked (found by dpkg-shlibdeps) and loaded at run time (named by hand).
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6quick6 libqt6dbus6 libqt6network6 libpulse0 \
               libqt6keychain1 libspdlog1.10-fmt9 libsystemd0 \
               libavformat59 libavcodec59 libswresample4 libavutil57 breeze-icon-theme qml6-module-qtquick-controls; do
  names "$depends" "$package" || fail "Depends lacks $package"
done
for package in apertium apertium-eng-spa; do
  names "$recommends" "$package" || fail "Recommends lacks $package"
done

# lintian: no error; warnings are printed for the record.
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || { cat "$work/lintian"; fail "lintian"; }
sed 's/^/lintian: /' "$work/lintian"

# The unpacked programs run from their own root.
root="$work/root"
dpkg-deb -x "$deb" "$root"
out="$("$root/usr/bin/sorvel" --version)" || fail "the unpacked sorvel --version"
grep -qx "Sorvel $version (.*)" <<<"$out" || fail "sorvel --version printed: $out"
QT_QPA_PLATFORM=offscreen "$root/usr/bin/sorvel-play" --help >"$work/play-help" || fail "the unpacked sorvel-play --help"
grep -q -- "--output" "$work/play-help" || { cat "$work/play-help"; fail "sorvel-play --help lists no --output"; }
service="$root/usr/share/dbus-1/services/dev.vanto.Sorvel.SearchProvider.service"
grep -qx "Exec=/usr/libexec/sorvel-search-provider" "$service" || { cat "$service"; fail "the service names another program"; }

desktop-file-validate "$root/usr/share/applications/dev.vanto.Sorvel.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/dev.vanto.Sorvel.metainfo.xml" \
  || fail "appstreamcli validate"
# The metainfo: this version, and screenshots that are the repository's own.
metainfo="$root/usr/share/metainfo/dev.vanto.Sorvel.metainfo.xml"
grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$metainfo" || fail "the metainfo names no release $version"
shots="$(grep -o '<image type="source">[^<]*' "$metainfo" | sed 's/.*>//')"
[ -n "$shots" ] || fail "the metainfo shows no screenshot"
for shot in $shots; do
  relative="${shot#"$screenshots_url"}"
  [ "$relative" != "$shot" ] && [ -f "$source/$relative" ] || fail "the screenshot $shot is not one of docs/screenshots"
done
[ "$failures" -eq 0 ]
