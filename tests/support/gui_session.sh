#!/usr/bin/env bash
# gui_session.sh COMMAND [ARGS...]: runs COMMAND on an X display and a session bus of its own, ends
# both after it and exits with COMMAND's status. Xvfb takes the first free display number itself
# and says which (-displayfd), so runs at once on one machine never share a display; the bus
# (private-bus.conf) starts nothing that the machine has installed.
# -noreset: by default the server resets when its last client leaves, and a client that connects
# during that reset is turned away; a suite's helpers (xdotool, xprop) come and go.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wait_until.sh"
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
wait_until 30 test -s "$work/display" || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(head -1 "$work/display")
export DISPLAY
dbus-run-session --config-file="$here/private-bus.conf" -- "$@"
