#!/bin/sh
# Runs a test program with no session bus and a throwaway HOME: no secret service answers.
set -eu
HOME=$(mktemp -d)
export HOME
trap 'rm -rf "$HOME"' EXIT
unset DBUS_SESSION_BUS_ADDRESS
DBUS_SESSION_BUS_ADDRESS=unix:path=$HOME/no-bus ORVANE_SECRET_SERVICE=none "$@"
