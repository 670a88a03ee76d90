#!/usr/bin/env bash
# a11y_session.sh COMMAND [ARGS...]: runs COMMAND with an accessibility bus of its own, on the X
# display and session bus that gui_session.sh gave it, and exits with COMMAND's status. The bus is
# a private one like the session bus (private-bus.conf: it activates nothing the machine has
# installed), so its registry is started here by name instead of by activation. Programs find the
# bus by asking org.a11y.Bus on the session bus, which a11y_bus.py answers. Neither the display's
# AT_SPI_BUS property nor AT_SPI_BUS_ADDRESS is set for COMMAND: Qt 6.4 connects to a bus named
# there before its bridge listens for the connection, and then never registers its windows.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wait_until.sh"
work=$(mktemp -d)
dbus-daemon --config-file="$here/private-bus.conf" --nofork --print-address=3 3>"$work/address" 2>/dev/null &
bus=$!
registry=
name=
trap 'kill $name $registry "$bus" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
wait_until 30 test -s "$work/address" || { echo "the accessibility bus did not start" >&2; exit 1; }
address=$(head -1 "$work/address")
AT_SPI_BUS_ADDRESS=$address /usr/libexec/at-spi2-registryd &
registry=$!
registry_up() {
  dbus-send --bus="$address" --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.GetNameOwner string:org.a11y.atspi.Registry >/dev/null 2>&1
}
wait_until 30 registry_up || { echo "at-spi2-registryd did not start" >&2; exit 1; }
/usr/bin/python3 "$here/a11y_bus.py" "$address" &
name=$!
name_up() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.GetNameOwner string:org.a11y.Bus >/dev/null 2>&1
}
wait_until 30 name_up || { echo "a11y_bus.py did not start" >&2; exit 1; }
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
