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
. "$here/walk_session.sh"

start_app
[ "$(caption "$window")" = "AirwaveConsole 1.102" ] || fail "main window caption reads '$(caption "$window")'"

# Radio: the demo's MP3 station, heard on the sink.
click 50 31
click 300 61
click 290 475
hears 20 || fail "the radio station is not heard"
park
shoot radio "$window"
# Recording: Ctrl+R records the station playing into the music folder (~/Music here), with the
# mark in the song row; Ctrl+R again ends it, its track under its final name.
recorded() { find "$HOME/Music/AirwaveConsole" -name "$1" -size +16k 2>/dev/null | grep -q .; }
xdotool key --window "$window" ctrl+r
wait_until 20 recorded '*.part' || fail "Ctrl+R recorded nothing"
shoot radio-recording "$window"
xdotool key --window "$window" ctrl+r
wait_until 10 recorded '*(partial).mp3' || fail "the recording left no track: $(find "$HOME/Music" 2>&1)"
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
refresh_docs radio radio-recording tv trailers feedback
echo "pictures in $out"
