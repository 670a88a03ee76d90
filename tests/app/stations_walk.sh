#!/usr/bin/env bash
# stations_walk.sh APP SERVICE DIRECTORY_DOUBLE OUT_DIR: the user's own stations in the real
# program (walk_session.sh: openbox, a PulseAudio null sink, the demo's local Icecast, the bundled
# service). The directory's double (DIRECTORY_DOUBLE) lists one station on the demo's Icecast; the
# walk finds it under Radio > Search, plays it through to sound on the sink, adds it to Favourites
# with Ctrl+D and adds the demo's TV channel to the TV tab's Favourites. It quits the program,
# stops the directory, starts the program again and plays the station from Favourites and the
# channel from the TV tab's Favourites. Pictures of the new views go to OUT_DIR (radio-search.png,
# radio-favourites.png, radio-recently-played.png, tv-favourites.png); AWC_REFRESH_DOCS=DIR copies
# them there as well.
set -euo pipefail
app=$1 service=$2 directory_double=$3 out=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/walk_session.sh"
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
store=$XDG_DATA_HOME/airwaveconsole/stations.sqlite

# The directory's one station. Its plain address is a playlist that nobody serves, so only the
# resolved one, the demo's AAC mount (550 Hz), plays.
icecast=http://127.0.0.1:$(cat "$work/demo/icecast/port")
uuid=9617a958-0601-11e8-ae97-52543be04c81
"$directory_double" "$work/directory-url" "$uuid" "Walk Tone 550" "http://127.0.0.1:9/walk.pls" \
  "$icecast/tone.aac" "walk,tone" >"$work/directory.log" 2>&1 &
directory_pid=$!
pids+=("$directory_pid")
wait_until 10 test -s "$work/directory-url" || fail "the directory's double did not start"
directory=$(cat "$work/directory-url")

# Spots of the window's client area: the tabs, the trees' entries (the demo's one genre first),
# the lists' rows (on Radio > Search below the search field), Play.
tv_tab=(194 10) play=(290 475)
radio_genre=(50 31) radio_favourites=(50 51) radio_recently_played=(50 71) radio_search=(50 91)
tv_genre=(20 31) tv_favourites=(20 51)
row1=61 row2=81 search_row1=76 tv_row1=81

# row_shown Y: the list's row at Y shows something; an empty row is plain white, which compresses
# to almost nothing.
row_shown() {
  grab row "$((X + 186))" "$((Y + $1 - 7))" 400 14
  [ "$(stat -c %s "$work/row.png")" -gt 400 ]
}
# ended: the program is gone, or a zombie that only waits for the walk to take its exit code.
ended() { ! kill -0 "$app_pid" 2>/dev/null || [[ $(ps -o stat= -p "$app_pid") == Z* ]]; }
# quit: Alt+F4, with which the window manager closes the window; the program must end by itself,
# with exit code 0.
quit() {
  xdotool windowactivate --sync "$window" key alt+F4
  wait_until 30 ended || fail "the program did not end when its window was closed"
  local status=0
  wait "$app_pid" || status=$?
  app_pid=
  [ "$status" -eq 0 ] || fail "the program ended with exit code $status when its window was closed"
}

# First run: a catalog station, then the directory's station found by Search.
start_app --directory "$directory"
click "${radio_genre[@]}"
click 300 "$row1"
click "${play[@]}"
hears 20 440 || fail "the demo's first station is not heard"
# The play waits beside the store, which opens only when one of its lists is first wanted.
[ ! -e "$store" ] || fail "the store was opened before any of its lists was wanted"
wait_until 10 test -s "$store-plays" || fail "the first play was not kept beside the store"

click "${radio_search[@]}"
! row_shown "$search_row1" || fail "Search lists a row before anything was searched"
xdotool key ctrl+f
sleep 0.3
xdotool type --delay 50 "Walk"
xdotool key Return
wait_until 20 row_shown "$search_row1" || fail "the search for \"Walk\" shows no result"
click 300 "$search_row1"
click "${play[@]}"
hears 20 550 || fail "the directory's station is not heard from its resolved address"
park
shoot radio-search "$window"
click 300 "$search_row1"
xdotool key ctrl+d
click "${radio_favourites[@]}"
wait_until 10 row_shown "$row1" || fail "Ctrl+D did not add the directory's station to Favourites"

# The TV tab's channel, added with Ctrl+D.
click "${tv_tab[@]}"
click "${tv_genre[@]}"
click 300 "$tv_row1"
xdotool key ctrl+d
click "${tv_favourites[@]}"
wait_until 10 row_shown "$tv_row1" || fail "Ctrl+D did not add the demo's channel to the TV tab's Favourites"

quit
[ -s "$store" ] || fail "the program kept nothing in $store"
kill "$directory_pid"
wait "$directory_pid" || fail "the directory's double ended with an error: $(cat "$work/directory.log")"
grep -qx "clicks $uuid 1" "$work/directory.log" ||
  fail "the directory did not count exactly one play of its station: $(cat "$work/directory.log")"

# Second run, with the directory gone: Favourites still play, and Recently Played lists both plays.
wait_until 10 quiet || fail "the sink still plays after the program ended"
start_app --directory "$directory"
click "${radio_favourites[@]}"
wait_until 10 row_shown "$row1" || fail "Favourites is empty after the restart"
click 300 "$row1"
click "${play[@]}"
hears 20 550 || fail "the favourite is not heard with the directory gone"
park
shoot radio-favourites "$window"
click "${radio_recently_played[@]}"
wait_until 10 row_shown "$row2" || fail "Recently Played does not list both stations played"
park
shoot radio-recently-played "$window"

click "${tv_tab[@]}"
click "${tv_favourites[@]}"
wait_until 10 row_shown "$tv_row1" || fail "the TV tab's Favourites is empty after the restart"
click 300 "$tv_row1"
click "${play[@]}"
wait_until 30 moving "$((X + 182))" "$((Y + 165))" 420 200 ||
  fail "the channel from the TV tab's Favourites shows no moving picture"
park
shoot tv-favourites "$window"

kill -0 "$app_pid" || fail "the program ended during the walk"
refresh_docs radio-search radio-favourites radio-recently-played tv-favourites
echo "pictures in $out"
