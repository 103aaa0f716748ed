#!/usr/bin/env bash
# By hand, as root: installs the package into a clean Debian 12 root made with debootstrap (it fetches from
# the Debian mirror, so it is no CTest test), then, inside that root, starts the installed sorvel, signs it
# in to the demo server (run outside the root, from the build folder: it is not in the package), and plays.
#   installed-app.sh DEB TEST-SERVER [ROOT]
set -euo pipefail
deb="$(realpath "$1")"; server="$(realpath "$2")"; root="${3:-$(mktemp -d /tmp/sorvel-root.XXXXXX)}"
here="$(cd "$(dirname "$0")" && pwd)"
[ -x "$root/usr/bin/apt-get" ] || debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"
mountpoint -q "$root/dev" || mount --bind /dev "$root/dev"
mountpoint -q "$root/dev/pts" || mount --bind /dev/pts "$root/dev/pts"
cleanup() {
  [ -n "${server_pid:-}" ] && kill "$server_pid" 2>/dev/null || true
  umount "$root/dev/pts" "$root/dev" "$root/proc" 2>/dev/null || true
}
trap cleanup EXIT

cp "$deb" "$root/tmp/"
chroot "$root" apt-get update -q
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/tmp/$(basename "$deb")"
# The services a desktop session has: a session bus, an unlocked Secret Service, a sound server.
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends libsecret-tools pulseaudio-utils
cp "$here/../../scripts/with-test-services.sh" "$root/tmp/with-services.sh"

log="$(mktemp)"
"$server" --demo --port 0 >"$log" 2>&1 &
server_pid=$!
for _ in $(seq 300); do grep -q "listening on" "$log" && break; sleep 0.1; done
url="$(grep -o 'http://127.0.0.1:[0-9]*' "$log" | head -1)"
echo "demo server: $url"

chroot "$root" env -i PATH=/usr/bin:/bin HOME=/tmp/home QT_QPA_PLATFORM=offscreen URL="$url" \
  bash /tmp/with-services.sh bash -c '
  set -u
  mkdir -p "$HOME"
  echo "$ sorvel --version"; sorvel --version
  echo "$ SORVEL_PASSWORD=demo sorvel --sign-in $URL --user demo &"
  SORVEL_PASSWORD=demo sorvel --sign-in "$URL" --user demo >"$HOME/app.log" 2>&1 &
  app=$!
  # The first sync copies the demo library; the shuffle needs its songs.
  for _ in $(seq 600); do grep -q "sync() pageSize=200 completed" "$HOME/app.log" && break; sleep 0.1; done
  grep -o "sync() pageSize=200 completed.*" "$HOME/app.log" | head -1
  echo "$ sorvel shuffle-all"; sorvel shuffle-all
  status=""
  for _ in $(seq 100); do
    status="$(dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.Sorvel /org/mpris/MediaPlayer2 \
      org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player string:PlaybackStatus 2>/dev/null \
      | grep -o "\"[A-Za-z]*\"" || true)"
    [ "$status" = "\"Playing\"" ] && break
    sleep 0.1
  done
  echo "MPRIS PlaybackStatus: $status"
  echo "$ sorvel current-track"; sorvel current-track
  echo "$ pactl list short sink-inputs"; pactl list short sink-inputs
  kill $app; wait $app 2>/dev/null || true
  grep -E "signed in|window shown|Sorvel starting" "$HOME/app.log" | head -5
  [ "$status" = "\"Playing\"" ]
'
