#!/usr/bin/env bash
# demo_walk.sh APP SERVICE OUT_DIR: the real program on the demo's local sources (tools/demo.sh),
# on the X server in $DISPLAY (the run's own: tests/support/gui_session.sh) under the openbox
# window manager, with a PulseAudio null sink as its sound card. Checks the captions the window
# manager shows (_NET_WM_NAME), plays the demo's radio station, TV channel and trailer through to
# sound on the sink and moving frames on the screen, and saves a picture of each tab and of the
# feedback window as OUT_DIR/*.png (AWC_REFRESH_DOCS=DIR copies them there as well, e.g. the
# project's docs/).
set -euo pipefail
app=$1 service=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mkdir -p "$out"
work=$(mktemp -d)
chmod 755 "$work"
pids=()
app_pid=
fail() { echo "FAILED: $*" >&2; [ -f "$work/app.log" ] && tail -20 "$work/app.log" >&2; exit 1; }
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  "$root/tools/demo.sh" stop "$work/demo" || true
  rm -rf "$work"
}
trap cleanup EXIT

. "$here/../support/wait_until.sh"

# A real window manager on the run's own display.
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_until 10 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"

# A sound card nobody hears: a PulseAudio null sink whose monitor the checks record.
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-target=stderr \
  --load="module-null-sink sink_name=walk" \
  --load="module-native-protocol-unix socket=$work/pulse.sock auth-anonymous=1" >"$work/pulse.log" 2>&1 &
pids+=($!)
export PULSE_SERVER=unix:$work/pulse.sock
wait_until 15 pactl info >/dev/null 2>&1 || fail "PulseAudio did not start"
pactl set-default-sink walk

# hears SECONDS: records the sink for a second at a time until what it plays is louder than
# silence, for at most SECONDS.
loud() {
  timeout 1.5 parec --latency-msec=20 -d walk.monitor --format=s16le --rate=44100 --channels=2 \
    >"$work/sound.raw" 2>/dev/null || true
  local rms
  rms=$(sox -t raw -r 44100 -e signed -b 16 -c 2 "$work/sound.raw" -n remix 1 stat 2>&1 |
    awk '/RMS +amplitude/ {print $3}')
  [ -n "$rms" ] && awk -v r="$rms" 'BEGIN { exit !(r > 0.002) }'
}
hears() { wait_until "$1" loud; }

"$root/tools/demo.sh" start "$work/demo" || fail "the demo's sources did not start"
"$service" --database "$work/feedback.sqlite" >"$work/service.log" 2>&1 &
pids+=($!)
"$service" --wait-ready

AWC_CATALOGS=$work/demo/catalogs "$app" >"$work/app.log" 2>&1 &
app_pid=$!

# geometry WINDOW: X, Y, WIDTH, HEIGHT of its client area on the screen (xdotool's own answer
# counts a reparenting window manager's frame twice).
geometry() {
  eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print "X=" $4} /Absolute upper-left Y/ {print "Y=" $4}
    /^ +Width:/ {print "WIDTH=" $2} /^ +Height:/ {print "HEIGHT=" $2}')"
}
find_window() {
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^AirwaveConsole 1\.102$' | head -1)
  [ -n "$window" ] || fail "the main window did not show"
  geometry "$window"
}
find_window
caption() { xprop -id "$1" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }
[ "$(caption "$window")" = "AirwaveConsole 1.102" ] || fail "main window caption reads '$(caption "$window")'"

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.3; }
park() { xdotool mousemove --window "$window" "$((WIDTH - 4))" 300; }
# grab NAME X Y W H: a picture of the screen's area.
grab() {
  ffmpeg -loglevel error -y -f x11grab -video_size "${4}x${5}" -i "$DISPLAY+$2,$3" -frames:v 1 "$work/$1.png"
}
# shoot NAME WINDOW: a picture of the window with its frame as the window manager draws it.
shoot() {
  local extents left top right bottom
  extents=$(xprop -id "$2" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  read -r left right top bottom <<<"${extents:-0 0 0 0}"
  geometry "$2"
  grab "$1" "$((X - left))" "$((Y - top))" "$((WIDTH + left + right))" "$((HEIGHT + top + bottom))"
  cp "$work/$1.png" "$out/$1.png"
  # A blank or failed capture compresses to almost nothing.
  [ "$(stat -c %s "$out/$1.png")" -gt 8000 ] || fail "picture of $1 is blank"
  geometry "$window"
}
# moving X Y W H: two pictures of the area a moment apart differ, and neither is black.
moving() {
  grab frame1 "$@"
  sleep 0.3
  grab frame2 "$@"
  [ "$(stat -c %s "$work/frame1.png")" -gt 3000 ] && ! cmp -s "$work/frame1.png" "$work/frame2.png"
}

# Radio: the demo's MP3 station, heard on the sink.
click 50 31
click 300 61
click 290 475
hears 20 || fail "the radio station is not heard"
park
shoot radio "$window"
# Only the TV tab loads the media player's library.
mpv_mapped() { grep -q libmpv "/proc/$app_pid/maps"; }
! mpv_mapped || fail "the media player's library is loaded while only the radio plays"

# TV: the demo's live channel, heard and seen.
click 194 10
click 20 37
click 300 81
click 290 475
wait_until 30 moving "$((X + 182))" "$((Y + 165))" 420 200 || fail "the TV channel shows no moving picture"
hears 20 || fail "the TV channel is not heard"
mpv_mapped || fail "the TV channel plays without the media player's library"
park
shoot tv "$window"

# Movie Trailers: the browser engine loads on the first visit.
click 322 10
sleep 1
find_window
wait_until 20 bash -c "xdotool search --onlyvisible --name '^AirwaveConsole 1\.102$' >/dev/null"
click 11 57
click 80 76
click 300 98
click 290 475
wait_until 30 moving "$((X + 182))" "$((Y + 185))" 420 190 || fail "the trailer shows no moving picture"
hears 20 || fail "the trailer is not heard"
park
shoot trailers "$window"

# The feedback window: its caption, then it closes with Cancel.
feedback=
for _ in 1 2 3 4 5; do
  click 97 447
  feedback=$(timeout 3 xdotool search --sync --onlyvisible --name '^Leave Feedback$' 2>/dev/null | head -1) && break
done
[ -n "$feedback" ] || fail "the feedback window did not open"
[ "$(caption "$feedback")" = "Leave Feedback" ] || fail "feedback window caption reads '$(caption "$feedback")'"
xdotool mousemove --window "$feedback" 150 27 click 1 type "guest"
sleep 0.3
shoot feedback "$feedback"
xdotool mousemove --window "$feedback" 266 231 click 1
wait_until 10 bash -c "! xdotool search --onlyvisible --name '^Leave Feedback$' >/dev/null" ||
  fail "Cancel did not close the feedback window"

kill -0 "$app_pid" || fail "the program ended during the walk"
if [ -n "${AWC_REFRESH_DOCS:-}" ]; then
  cp "$out"/{radio,tv,trailers,feedback}.png "$AWC_REFRESH_DOCS/"
fi
echo "pictures in $out"
