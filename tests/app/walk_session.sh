# Sourced by the walks through the real program (demo_walk.sh, stations_walk.sh,
# playlists_walk.sh), with app, service and out set: on the X server in $DISPLAY (the run's own:
# tests/support/gui_session.sh) it starts the openbox window manager, a PulseAudio null sink as the
# sound card, the demo's local sources (tools/demo.sh) and the bundled service on its built-in
# address, and gives the walk the means to start the program, find its window, click, listen to
# the sink and take pictures.
# Everything started here, and the program, ends when the walk does.
session_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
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
  "$session_root/tools/demo.sh" stop "$work/demo" || true
  rm -rf "$work"
}
trap cleanup EXIT

. "$session_root/tests/support/wait_until.sh"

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

# loud [HZ]: records the sink for a second; succeeds when what it plays is louder than silence
# (and, given HZ, is a tone within 5 % of HZ).
loud() {
  timeout 1.5 parec --latency-msec=20 -d walk.monitor --format=s16le --rate=44100 --channels=2 \
    >"$work/sound.raw" 2>/dev/null || true
  local rms frequency
  read -r rms frequency < <(sox -t raw -r 44100 -e signed -b 16 -c 2 "$work/sound.raw" -n remix 1 stat 2>&1 |
    awk '/RMS +amplitude/ {r = $3} /Rough +frequency/ {f = $3} END {print r, f}')
  [ -n "$rms" ] && awk -v r="$rms" -v f="${frequency:-0}" -v want="${1:-0}" \
    'BEGIN { exit !(r > 0.002 && (want == 0 || (f > want * 0.95 && f < want * 1.05))) }'
}
# hears SECONDS [HZ]: the sink plays sound (a tone of HZ) within SECONDS.
hears() { wait_until "$1" loud "${@:2}"; }
quiet() { ! loud; }

"$session_root/tools/demo.sh" start "$work/demo" || fail "the demo's sources did not start"
"$service" --database "$work/feedback.sqlite" >"$work/service.log" 2>&1 &
pids+=($!)
"$service" --wait-ready

# start_app [ARGS...]: the program on the demo's catalog, and its main window found.
start_app() {
  AWC_CATALOGS=$work/demo/catalogs "$app" "$@" >>"$work/app.log" 2>&1 &
  app_pid=$!
  find_window
}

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
caption() { xprop -id "$1" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }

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
  # A blank or failed capture compresses to almost nothing.
  [ "$(stat -c %s "$work/$1.png")" -gt 8000 ] || fail "picture of $1 is blank"
  # Renamed into place, so that another run writing the same OUT_DIR never mixes the two pictures.
  cp "$work/$1.png" "$out/.$1.png.$$"
  mv -f "$out/.$1.png.$$" "$out/$1.png"
  geometry "$window"
}
# moving X Y W H: two pictures of the area a moment apart differ, and neither is black.
moving() {
  grab frame1 "$@"
  sleep 0.3
  grab frame2 "$@"
  [ "$(stat -c %s "$work/frame1.png")" -gt 3000 ] && ! cmp -s "$work/frame1.png" "$work/frame2.png"
}

# refresh_docs NAME...: with AWC_REFRESH_DOCS=DIR, the walk's pictures NAME.png are copied there.
refresh_docs() {
  [ -n "${AWC_REFRESH_DOCS:-}" ] || return 0
  local name
  for name in "$@"; do cp "$out/$name.png" "$AWC_REFRESH_DOCS/"; done
}
