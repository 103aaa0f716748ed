#!/usr/bin/env bash
# Runs a command with the services the tests need, all private to this run and stopped afterwards:
# a D-Bus session bus, a Secret Service (gnome-keyring, unlocked) and a PulseAudio daemon with a null sink.
set -euo pipefail

if [ -z "${SORVEL_SERVICES_INNER:-}" ]; then
  scratch="$(mktemp -d /tmp/sorvel-services.XXXXXX)"
  chmod 700 "$scratch"
  export SORVEL_SERVICES_SCRATCH="$scratch"
  export SORVEL_SERVICES_INNER=1
  status=0
  dbus-run-session -- "$0" "$@" || status=$?
  # A daemon that was just told to stop may still be writing its last files; the leftovers go with /tmp.
  rm -rf "$scratch" 2>/dev/null || true
  exit $status
fi

scratch="$SORVEL_SERVICES_SCRATCH"
# Private data, config and runtime folders: an existing login keyring with another password would stay locked.
export XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
export XDG_STATE_HOME="$scratch/state" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

printf 'sorvel-test-keyring' | gnome-keyring-daemon --unlock --components=secrets >"$scratch/keyring.env" 2>"$scratch/keyring.log" || true
# --unlock alone does not put the daemon on the bus: the first client would then have D-Bus start a second,
# locked daemon that asks for a password through a prompt no one can answer. --start registers this one.
gnome-keyring-daemon --start --components=secrets >>"$scratch/keyring.env" 2>>"$scratch/keyring.log" || true
# shellcheck disable=SC1091
eval "$(sed 's/^/export /' "$scratch/keyring.env")" 2>/dev/null || true
keyring_pid="$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null | awk '/uint32/ {print $2}')"
# Store one item before any test runs: it makes the daemon create and unlock its default collection now,
# rather than while many tests write at once (which can make it ask for a prompt that no one can answer).
for _ in $(seq 50); do
  printf 'warm-up' | secret-tool store --label="Sorvel test warm-up" service sorvel-test-warmup user warmup \
    >/dev/null 2>&1 && secret-tool lookup service sorvel-test-warmup user warmup >/dev/null 2>&1 && break
  sleep 0.1
done

pulse_started=0
if command -v pulseaudio >/dev/null; then
  # Audio goes over the socket, not shared memory. With shared memory a player's block reaches a monitor's
  # recorder as that same block, which the server cannot hand on ("non-registered memfd ID" in its log, a
  # few times for each recorded play); now and then PulseAudio 16 then aborts on its count of imported
  # blocks (memblock.c, "n_imported > 0") and every later test loses its sound server. Copying costs
  # nothing at these rates.
  if pulseaudio -n --daemonize=yes --exit-idle-time=-1 --use-pid-file=yes --disable-shm=yes \
      --load="module-null-sink sink_name=null format=float32le rate=44100 channels=2" --load=module-native-protocol-unix \
      --log-target=file:"$scratch/pulse.log" 2>>"$scratch/pulse.log"; then
    pulse_started=1
    for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
    pactl set-default-sink null >/dev/null 2>&1 || true
  else
    echo "with-test-services: PulseAudio did not start; tests that need it skip" >&2
  fi
fi
export SORVEL_TEST_PULSE=$pulse_started

status=0
"$@" || status=$?

if [ "$pulse_started" = 1 ]; then pulseaudio --kill >/dev/null 2>&1 || true; fi
# Stop only this run's keyring (nested runs, like the app's own test, share the user with the outer one).
if [ -n "$keyring_pid" ]; then kill "$keyring_pid" >/dev/null 2>&1 || true; fi
exit $status
