#!/usr/bin/env bash
# demo.sh: plays without the internet. Starts on 127.0.0.1 a local Icecast fed by ffmpeg with three
# stations whose titles change (MP3, AAC, Ogg Vorbis), a live HLS channel and a trailer file, writes
# a catalog of them and runs the program on it with its bundled service (through tools/run.sh).
# Everything it started stops when the window closes.
#   demo.sh start DIR   only starts the sources and writes DIR/catalogs (for tests)
#   demo.sh stop DIR    stops what "start DIR" started
set -euo pipefail
cd "$(dirname "$0")/.."

start() {
  local dir=$1
  rm -rf "$dir"
  mkdir -p "$dir/web/tv" "$dir/catalogs"
  # Icecast serves the web folder as its own user.
  chmod 755 "$dir" "$dir/web" "$dir/web/tv"
  cp /usr/share/icecast2/web/* "$dir/web/"

  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc=s=640x360:r=25:d=30" -f lavfi -i "sine=frequency=523:beep_factor=2:d=30" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 96k -movflags +faststart \
    "$dir/web/trailer.mp4"

  ICECAST_WEBROOT="$dir/web" tests/audio/icecast.sh start "$dir/icecast"
  local port password
  port=$(cat "$dir/icecast/port")
  password=$(cat "$dir/icecast/password")

  ffmpeg -nostdin -hide_banner -loglevel error -re \
    -f lavfi -i "testsrc2=s=640x360:r=25" -f lavfi -i "sine=frequency=330:beep_factor=4" \
    -c:v libx264 -preset ultrafast -tune zerolatency -pix_fmt yuv420p -g 25 -c:a aac \
    -f hls -hls_time 1 -hls_list_size 6 -hls_flags delete_segments \
    -hls_segment_filename "$dir/web/tv/live%03d.ts" "$dir/web/tv/live.m3u8" >"$dir/hls.out" 2>&1 &
  echo $! >"$dir/pids"

  # A new song title on each station every few seconds, as a real station's would change.
  (
    for ((song = 1; ; song++)); do
      for mount in tone.mp3 tone.aac tone.ogg; do
        curl -s -o /dev/null -u "admin:$password" \
          "http://127.0.0.1:$port/admin/metadata?mount=/$mount&mode=updinfo&song=Demo+Song+$song"
      done
      sleep 8
    done
  ) &
  echo $! >>"$dir/pids"

  local base="http://127.0.0.1:$port"
  printf 'category\tgenres\nDemo\tLocal\n' >"$dir/catalogs/radio_genres.tsv"
  {
    printf 'id\tstation\tgenres\tbitrate\turl\tcategory\ttree_genres\tsource\n'
    printf '1\tDemo Tone 440 (MP3)\tDemo\t128\t%s/tone.mp3\tDemo\tLocal\tdemo.sh\n' "$base"
    printf '2\tDemo Tone 550 (AAC)\tDemo\t128\t%s/tone.aac\tDemo\tLocal\tdemo.sh\n' "$base"
    printf '3\tDemo Tone 660 (Ogg Vorbis)\tDemo\t128\t%s/tone.ogg\tDemo\tLocal\tdemo.sh\n' "$base"
  } >"$dir/catalogs/radio.tsv"
  printf 'genre\nDemo\n' >"$dir/catalogs/tv_genres.tsv"
  {
    printf 'station\tdescr\tgenre\turl\tsource\n'
    printf 'Demo Channel\ta test picture with a beep, made live by ffmpeg\tDemo\t%s/tv/live.m3u8\tdemo.sh\n' "$base"
  } >"$dir/catalogs/tv.tsv"
  printf 'genre\nDemo\n' >"$dir/catalogs/trailer_genres.tsv"
  {
    printf 'genre\ttitle\trdate\tres\turl\tcredit\tsource\n'
    printf 'Demo\tDemo Film\t2026-12-21\t360p\t%s/trailer.mp4\tmade by ffmpeg\tdemo.sh\n' "$base"
  } >"$dir/catalogs/trailers.tsv"

  # The channel is ready once its playlist lists two segments.
  local segments
  for _ in $(seq 1 150); do
    segments=$(grep -c '^#EXTINF' "$dir/web/tv/live.m3u8" 2>/dev/null || true)
    [ "${segments:-0}" -ge 2 ] && return 0
    sleep 0.1
  done
  echo "the live channel did not start:" >&2
  cat "$dir/hls.out" >&2
  return 1
}

stop() {
  local dir=$1
  if [ -f "$dir/pids" ]; then
    local pids
    mapfile -t pids <"$dir/pids"
    kill "${pids[@]}" 2>/dev/null || true
    # Gone before the caller removes the folder: an encoder still ending writes its last segment.
    for _ in $(seq 50); do
      kill -0 "${pids[@]}" 2>/dev/null || break
      sleep 0.1
    done
    rm -f "$dir/pids"
  fi
  [ -d "$dir/icecast" ] && tests/audio/icecast.sh stop "$dir/icecast"
  return 0
}

case ${1:-} in
  start) start "$2" ;;
  stop) stop "$2" ;;
  "")
    tools/setup.sh
    work=$(mktemp -d)
    trap 'stop "$work"; rm -rf "$work"' EXIT
    echo "Starting the demo's local stations, channel and trailer..."
    start "$work"
    echo "The demo catalog has 3 stations under Radio > Demo, a channel under TV > Demo and a trailer"
    echo "under Movie Trailers > Demo. Close the window to end the demo."
    AWC_CATALOGS="$work/catalogs" tools/run.sh
    ;;
  *) echo "usage: demo.sh [start DIR | stop DIR]" >&2; exit 2 ;;
esac
