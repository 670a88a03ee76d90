#!/usr/bin/env bash
# wayland_session.sh [--xwayland] COMMAND [ARGS...]: runs COMMAND in a Wayland session of its own,
# a headless weston on a socket in a runtime folder of its own (WAYLAND_DISPLAY names it), with a
# session bus of its own that starts nothing installed, then ends both and exits with COMMAND's
# status. No X display is inherited; --xwayland gives the session weston's X server instead, as a
# desktop session has one. Where weston cannot start, prints "skipped: ..." and exits 77.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wait_until.sh"
xwayland=()
if [ "${1:-}" = --xwayland ]; then
  xwayland=(--xwayland)
  shift
fi
work=$(mktemp -d)
chmod 700 "$work"
socket=wayland-awc
unset DISPLAY WAYLAND_DISPLAY
command -v weston >/dev/null || { echo "skipped: weston is not installed"; exit 77; }
XDG_RUNTIME_DIR=$work weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
  "${xwayland[@]}" >"$work/weston.log" 2>&1 &
weston=$!
trap 'kill "$weston" 2>/dev/null; wait "$weston" 2>/dev/null; rm -rf "$work"' EXIT
if ! wait_until 30 test -S "$work/$socket"; then
  echo "skipped: weston did not start: $(tail -1 "$work/weston.log")"
  exit 77
fi
if ((${#xwayland[@]})); then
  # weston starts its X server for the first X client; the display it took is in its log.
  wait_until 30 grep -q 'xserver listening on display' "$work/weston.log" ||
    { echo "skipped: weston offers no X server: $(tail -1 "$work/weston.log")"; exit 77; }
  DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -1)
  export DISPLAY
fi
export XDG_RUNTIME_DIR=$work WAYLAND_DISPLAY=$socket
dbus-run-session --config-file="$here/private-bus.conf" -- "$@"
