#!/usr/bin/env bash
# end_to_end.sh APP SERVICE OUT_DIR: runs the real program against the bundled service on the
# display in $DISPLAY (the run's own: tests/support/gui_session.sh), walks through the three tabs
# the way a user does (a genre, a row, Stop) and saves a picture of each tab as OUT_DIR/radio.png,
# tv.png and trailers.png. Fails when the window does not show, when a tab's picture is blank, or
# when the program does not survive the walk.
set -euo pipefail
. "$(dirname "$0")/../support/wait_until.sh"
app=$1 service=$2 out=$3
mkdir -p "$out"
work=$(mktemp -d)
pids=()
app_pid=
cleanup() {
  # The window has no close button to press here; the program is ended outright.
  if [ -n "$app_pid" ]; then kill -KILL "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null || true; fi
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The bundled service on its socket in this run's own runtime folder, where the program looks.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
"$service" --database "$work/feedback.sqlite" >"$work/service.log" 2>&1 &
pids+=($!)
"$service" --wait-ready

SDL_AUDIODRIVER=dummy "$app" >"$work/app.log" 2>&1 &
app_pid=$!
find_window() {
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^AirwaveConsole 1\.102$' | head -1)
  eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y, WIDTH, HEIGHT
}
find_window
# The caption as the window manager shows it, which Qt may extend.
[ "$(xprop -id "$window" _NET_WM_NAME)" = '_NET_WM_NAME(UTF8_STRING) = "AirwaveConsole 1.102"' ] ||
  { echo "caption: $(xprop -id "$window" _NET_WM_NAME)" >&2; exit 1; }

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep "${3:-0.5}"; }
park() { xdotool mousemove --window "$window" "$((WIDTH - 4))" 300; sleep 0.3; }
# capture FILE: a picture of the window; fails when it is blank (it compresses to almost nothing).
capture() {
  ffmpeg -loglevel error -y -f x11grab -video_size "${WIDTH}x${HEIGHT}" -i "$DISPLAY+$X,$Y" \
    -frames:v 1 "$1" && [ "$(stat -c %s "$1")" -gt 20000 ]
}
shoot() { capture "$out/$1.png" || { echo "picture of $1 is blank" >&2; exit 1; }; }

wait_until 30 capture "$work/first.png" || { echo "the window never showed its content" >&2; exit 1; }
click 50 31          # Pop/Rock
click 300 97 0.3     # its third station
click 398 475        # Stop
park; shoot radio
click 194 10 1.5     # TV
click 50 97          # a genre
click 300 75         # its first channel
park; shoot tv
click 322 10 0       # Movie Trailers: the browser engine's process starts now
# Wait until the window shows the tab (found again, in case the window was remade).
shows_trailers_tab() { find_window && capture "$work/tab.png" && ! cmp -s "$work/tab.png" "$out/tv.png"; }
wait_until 60 shows_trailers_tab || { echo "the Movie Trailers tab never showed" >&2; exit 1; }
click 11 74          # open a genre
click 80 96          # its first trailer
click 300 95         # a resolution
park; shoot trailers

kill -0 "$app_pid" || { echo "the program ended during the walk:" >&2; cat "$work/app.log" >&2; exit 1; }
echo "pictures in $out"
