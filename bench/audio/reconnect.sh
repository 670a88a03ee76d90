#!/usr/bin/env bash
# reconnect.sh [BUILD_DIR] [ROUNDS]: whole-program figures of a station that keeps playing, side
# by side in one run against mpv and GStreamer's gst-play-1.0, on the same output (a PulseAudio
# null sink whose monitor is recorded):
#  - a local Icecast 128 kbit/s MP3 stream whose server is restarted under the player: the
#    longest silence heard, and when sound came back counted from the server being back;
#  - a live HLS stream made by ffmpeg and served by Python's http.server: time from launch to audible output,
#    CPU and resident memory, against mpv (gst-play has no HLS demuxer without the "bad" plugins).
# Medians over ROUNDS (default 3).
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/audio/measure.sh
audio_bench_arguments 10 "$@"
gap_after=$build/bench/audio/awc_gap_after
require_built "$harness" "$first_sound" "$gap_after"
bench/peers/install.sh

audio_workspace audio-reconnect

start_sound_sink
tests/audio/icecast.sh start "$work/icecast"
url=http://127.0.0.1:$(cat "$work/icecast/port")/tone.mp3

# restart_round PLAYER: prints "PLAYER outage_ms gap_ms again_ms" (gap 0: none heard; -1: the
# sound never came back within 15 s).
restart_round() {
  local name=$1
  sleep 1
  "$first_sound" "$monitor" "$(stat -c %s "$monitor")" >/dev/null &
  local watcher=$!
  player_command "$name" "$url"
  "${player_argv[@]}" >"$work/out-$name" 2>&1 &
  local player=$!
  if ! wait "$watcher"; then
    kill "$player" 2>/dev/null || true
    echo "$name: no sound within 10 s" >&2
    return 1
  fi
  sleep 3
  local from back started ended
  from=$(stat -c %s "$monitor")
  started=$(now_ns)
  tests/audio/icecast.sh restart "$work/icecast"
  ended=$(now_ns)
  back=$(stat -c %s "$monitor")
  sleep 15
  kill "$player" 2>/dev/null || true
  wait "$player" 2>/dev/null || true
  echo "$name $(((ended - started) / 1000000)) $("$gap_after" "$monitor" "$from" "$back")"
}

players=(engine mpv gst-play)
restarts=$work/restarts
run_rounds "$restarts" restart restart_round "${players[@]}"

# A live HLS stream: 2 s AAC segments in MPEG-TS, six in the playlist, served over HTTP.
start_live_hls "$work/live-hls" -f lavfi -i "sine=frequency=440:sample_rate=44100" -ac 2 -c:a aac -b:a 128k -hls_time 2
hls_round() { player_command "$1" "$hls_url" && measure "$1" "${player_argv[@]}"; }
hls=$work/hls
hls_players=(engine mpv)
run_rounds "$hls" HLS hls_round "${hls_players[@]}"

echo
echo "server restarted under the player (outage = the restart, ms; gap = longest silence heard;"
echo "again = sound back after the server was back; 0 0: no gap; -1 -1: never came back in 15 s):"
printf "%-8s %10s %10s %10s\n" player "outage ms" "gap ms" "again ms"
for player in "${players[@]}"; do
  printf "%-8s %10s %10s %10s\n" "$player" "$(median "$restarts" "$player" 2)" "$(median "$restarts" "$player" 3)" \
    "$(median "$restarts" "$player" 4)"
done
echo "sound again vs the best of mpv and gst-play: $(sound_again_verdict "$(median "$restarts" engine 4)" \
  "$(median "$restarts" mpv 4)" "$(median "$restarts" gst-play 4)")"
echo
printf "%-8s %14s %10s %10s\n" "HLS" "first audio ms" "CPU %" "RSS MiB"
for player in "${hls_players[@]}"; do
  printf "%-8s %14s %10s %10s\n" "$player" "$(median "$hls" "$player" 2)" "$(median "$hls" "$player" 3)" \
    "$(median "$hls" "$player" 4)"
done
awk -v a="$(median "$hls" engine 2)" -v b="$(median "$hls" mpv 2)" \
  'BEGIN { r = a / b; printf "HLS time to first audio vs mpv: %.2fx (goal <= 1.0x: %s)\n", r, r <= 1.0 ? "met" : "missed" }'
