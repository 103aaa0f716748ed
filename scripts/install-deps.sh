#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running Sorvel needs.
# Idempotent: packages already present are skipped, and apt-get update runs at most once.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-tools-dev qt6-svg-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts qml6-module-qtquick-window
  qml6-module-qtquick-templates qml6-module-qtquick-dialogs qml6-module-qtqml-workerscript
  qml6-module-qttest qml6-module-qt-labs-platform qml6-module-qtqml qml6-module-qtqml-models
  qml6-module-qtquick-shapes qml6-module-qt-labs-qmlmodels
  breeze-icon-theme qt6ct
  qcoro-qt6-dev qtkeychain-qt6-dev
  libsqlite3-dev libsqlitecpp-dev sqlite3 libicu-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libpulse-dev
  libspdlog-dev libfmt-dev libsystemd-dev
  libcpp-httplib-dev libssl-dev zlib1g-dev libbrotli-dev libisal-dev libdeflate-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  ffmpeg sox
  dbus dbus-x11 gnome-keyring libsecret-tools desktop-file-utils
  pulseaudio pulseaudio-utils playerctl
  xvfb xauth libgl1-mesa-dri
  clang libclang-rt-14-dev clang-tidy clang-format
  attr
  libcld2-dev apertium apertium-eng-spa
  qt6-l10n-tools groff-base
  dpkg-dev fakeroot lintian appstream debootstrap
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "install-deps: everything is installed"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
