#!/bin/sh
# Runs a command in a D-Bus session of its own with a fresh, unlocked GNOME keyring, so that
# tests of the secret store never touch the user's keyring.
set -eu
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" TARVIK_KEYRING_TEST=1
exec dbus-run-session -- sh -c \
    'printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec "$@"' \
    sh "$@"
