#!/usr/bin/env bash
# installed-window-check.sh ROOT LOG: on the display in $DISPLAY, the installed program (started
# by the caller, writing LOG) shows its main window, and its Movie Trailers tab starts the browser
# engine installed beside it under ROOT. Prints what went wrong, with LOG, and fails otherwise.
root=$1 log=$2
name='^AirwaveConsole 1\.102$'
if ! timeout 60 xdotool search --sync --onlyvisible --name "$name" >/dev/null; then
  echo "the installed program showed no window:" >&2
  cat "$log" >&2
  exit 1
fi
window=$(xdotool search --onlyvisible --name "$name" | head -1)
xdotool mousemove --window "$window" 322 10 click 1
engine="$root/usr/libexec/airwaveconsole/awc-browser-engine"
engine_runs() { for exe in /proc/[0-9]*/exe; do [ "$(readlink "$exe" 2>/dev/null)" = "$engine" ] && return 0; done; return 1; }
for _ in $(seq 1 300); do engine_runs && exit 0; sleep 0.1; done
echo "the installed program did not start its installed browser engine:" >&2
cat "$log" >&2
exit 1
