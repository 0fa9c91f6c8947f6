#!/bin/sh
# Runs a test program inside a private D-Bus session with an unlocked, empty keyring and a
# throwaway HOME, so that secret-service tests never touch the user's own keyring.
set -eu
exec dbus-run-session -- sh -c '
  HOME=$(mktemp -d) && export HOME
  printf "throwaway" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  keyring=$!
  cleanup() { kill "$keyring" 2>/dev/null; wait "$keyring" 2>/dev/null; rm -rf "$HOME"; }
  trap cleanup EXIT
  # Wait (at most five seconds) until the secret service is on the bus.
  i=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
          org.freedesktop.DBus.ListNames 2>/dev/null | grep -q "org.freedesktop.secrets"; do
    i=$((i + 1)); [ "$i" -gt 50 ] && { echo "secret service did not start" >&2; exit 1; }
    sleep 0.1
  done
  ORVANE_SECRET_SERVICE=keyring "$@"
' sh "$@"
