#!/usr/bin/env bash
# playlists_walk.sh APP SERVICE OUT_DIR: the user's own playlist and guide in the real program
# (walk_session.sh: openbox, a PulseAudio null sink, the demo's local sources, the bundled service).
# The program starts with --playlist (an M3U whose TV channel is the demo's live HLS channel and
# whose radio entry is a demo Icecast mount) and --guide (XMLTV with a programme on now). On the TV
# tab the walk plays the playlist's channel from its group, sees moving frames, and reads the
# programme and the channel from the desktop's media controls (MPRIS, on the run's own session
# bus). A second launch with "-- SECOND.m3u" must hand that playlist to the running copy and end
# at once with exit code 0; the walk plays the channel of that playlist's node in the running
# window. Last it plays the playlist's radio entry through to sound on the sink. Pictures go to
# OUT_DIR (tv-playlist-guide.png, radio-playlist.png); AWC_REFRESH_DOCS=DIR copies them there.
set -euo pipefail
app=$(realpath "$1") service=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/walk_session.sh"
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache

demo=http://127.0.0.1:$(cat "$work/demo/icecast/port")
cat >"$work/walk.m3u" <<M3U
#EXTM3U
#PLAYLIST:Walk Playlist
#EXTINF:-1 tvg-id="walk.news" tvg-name="Walk News" group-title="News",Walk News
$demo/tv/live.m3u8
#EXTINF:-1 radio="true" group-title="Music",Walk Tone 660
$demo/tone.ogg
M3U
# Handed over by a second launch, by a name relative to a folder the running copy is not in.
mkdir "$work/second"
cat >"$work/second/second.m3u" <<M3U
#EXTM3U
#PLAYLIST:Second Playlist
#EXTINF:-1,Second Channel
$demo/tv/live.m3u8
M3U

# The guide: a programme on now and the next one, on whole minutes, as the status list shows them.
minute=$(($(date +%s) / 60 * 60))
xmltv_time() { date -u -d "@$1" '+%Y%m%d%H%M%S +0000'; }
clock() { date -d "@$1" +%H:%M; }
now_start=$((minute - 1800)) now_stop=$((minute + 1800)) next_stop=$((minute + 5400))
cat >"$work/guide.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<tv>
  <channel id="walk.news"><display-name>Walk News</display-name></channel>
  <programme channel="walk.news" start="$(xmltv_time "$now_start")" stop="$(xmltv_time "$now_stop")">
    <title>Evening News</title></programme>
  <programme channel="walk.news" start="$(xmltv_time "$now_stop")" stop="$(xmltv_time "$next_stop")">
    <title>Weather</title></programme>
</tv>
XML

# Spots of the window's client area: the tabs, the trees' entries (the demo's one genre first, then
# the playlists' nodes), the lists' first row, Play.
radio_tab=(68 10) tv_tab=(194 10) play=(290 475)
playlist_node=51 second_node=91 tv_tree_end=131
radio_row1=61 tv_row1=81

# tree_row_shown Y: the tree's row at Y shows something; an empty row is plain white, which
# compresses to almost nothing.
tree_row_shown() {
  grab tree-row "$((X + 4))" "$((Y + $1 - 7))" 170 14
  [ "$(stat -c %s "$work/tree-row.png")" -gt 400 ]
}
# metadata KEY: what the desktop's media controls read of the playing track.
metadata() { playerctl -p AirwaveConsole metadata "$1" 2>/dev/null; }
metadata_is() { [ "$(metadata "$1")" = "$2" ]; }
# choose_group Y: selects the tree's node at Y, opens it and selects its first group.
choose_group() {
  click 60 "$1"
  xdotool key Right Down
}

start_app --playlist "$work/walk.m3u" --guide "$work/guide.xml"
click "${tv_tab[@]}"
choose_group "$playlist_node"
click 300 "$tv_row1"
click "${play[@]}"
wait_until 30 moving "$((X + 182))" "$((Y + 165))" 420 200 || fail "the playlist's channel shows no moving picture"
wait_until 20 metadata_is xesam:title "Evening News" ||
  fail "the media controls' title reads '$(metadata xesam:title)', not the programme on now"
metadata_is xesam:album "Walk News" || fail "the media controls' album reads '$(metadata xesam:album)'"
park
shoot tv-playlist-guide "$window"

# A second launch hands its playlist to this one and ends; the playlist's node comes before
# Favourites and Recently Played, which move down a row.
! tree_row_shown "$tv_tree_end" || fail "the TV tree has a row below Recently Played before the hand-over"
started=$SECONDS status=0
(cd "$work/second" && timeout 20 "$app" -- second.m3u >>"$work/second.log" 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "the second launch ended with exit code $status: $(cat "$work/second.log")"
# Each of its calls to the running copy would give up only after 5 s.
((SECONDS - started < 5)) || fail "the second launch took $((SECONDS - started)) s to end"
kill -0 "$app_pid" || fail "the running copy ended when a second one was launched"
wait_until 10 tree_row_shown "$tv_tree_end" || fail "the handed-over playlist's node does not show"
click 60 "$second_node"
click 300 "$tv_row1"
click "${play[@]}"
wait_until 20 metadata_is xesam:album "Second Channel" ||
  fail "the running copy plays '$(metadata xesam:album)', not the handed-over playlist's channel"
metadata_is xesam:title "Second Channel" ||
  fail "a channel the guide does not know has the title '$(metadata xesam:title)'"

click "${radio_tab[@]}"
choose_group "$playlist_node"
click 300 "$radio_row1"
click "${play[@]}"
hears 20 660 || fail "the playlist's radio entry is not heard"
metadata_is xesam:album "Walk Tone 660" || fail "the media controls' album reads '$(metadata xesam:album)'"
park
shoot radio-playlist "$window"

kill -0 "$app_pid" || fail "the program ended during the walk"
refresh_docs tv-playlist-guide radio-playlist
echo "pictures in $out"
