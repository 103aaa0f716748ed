#!/usr/bin/env bash
# Runs a command with qt6ct as the Qt platform theme and its "darker" colour scheme, as a desktop set up
# with qt6ct would: the platform palette turns dark. The configuration lives in a folder of this run's own,
# written where qt6ct looks: the XDG configuration folder, and the one Qt's test mode gives (tests).
set -euo pipefail
config="$(mktemp -d /tmp/sorvel-qt6ct.XXXXXX)"
trap 'rm -rf "$config"' EXIT
mkdir -p "$config/qt6ct" "$config/home/.qttest/config"
cat >"$config/qt6ct/qt6ct.conf" <<CONF
[Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
icon_theme=breeze-dark
standard_dialogs=default
style=Fusion
CONF
cp -r "$config/qt6ct" "$config/home/.qttest/config/"
HOME="$config/home" XDG_CONFIG_HOME="$config" QT_QPA_PLATFORMTHEME=qt6ct "$@"
