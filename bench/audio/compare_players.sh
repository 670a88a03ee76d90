#!/usr/bin/env bash
# compare_players.sh [BUILD_DIR] [ROUNDS]: whole-program figures of radio playback side by side in
# one run, on the same local Icecast 128 kbit/s MP3 stream and the same output (a PulseAudio null
# sink, whose monitor is recorded to time the first sound): the radio engine alone (a command-line
# harness), the whole program (its window, the station chosen and Play pressed as a user does; the
# station's address reaches the local stream through a forwarding proxy), mpv, ffplay, gst-play-1.0,
# VLC (cvlc, as the unprivileged user nobody) and Goodvibes (GTK + GStreamer radio player).
# Each player is launched once unmeasured first; then prints, per player, the median over ROUNDS
# of: time from launch (the program: from Play) to audible output, CPU while playing for
# PLAY_SECONDS (default 20), resident memory at the end; then the ratios against the best of the
# peers. Also the CPU of the engine's buffering loop, on a mount that sends no start-up burst.
# Installs the peers from Debian first (bench/peers/install.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/audio/measure.sh
source bench/audio/program_station.sh
audio_bench_arguments 20 "$@"
program=$build/app/AirwaveConsole
service=$build/service/awc-service
require_built "$harness" "$first_sound" "$program" "$service"
bench/peers/install.sh
for tool in mpv ffplay gst-play-1.0 cvlc goodvibes pulseaudio parec icecast2 ffmpeg nginx xdotool Xvfb dbus-daemon; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done

audio_workspace audio

tests/audio/icecast.sh start "$work/icecast"
port=$(cat "$work/icecast/port")
url=http://127.0.0.1:$port/tone.mp3

# A desktop session's order: the display, its bus, then the sound server (started before the bus,
# PulseAudio launches a bus of its own through the display and leaves it running). With the bus
# started before the display, Goodvibes loads the whole software GL stack at every start here
# instead of only at its first.
start_display "$work"
start_session_bus "$work"
start_sound_sink

# The program checks in with its bundled service at start; an instance that already answers on the
# built-in address is used as it is.
"$service" --database "$work/feedback.sqlite" >"$work/service.log" 2>&1 &
pids+=($!)
"$service" --wait-ready

start_station_proxy "$url"

players=(engine program mpv ffplay gst-play vlc goodvibes)
peers=(mpv gst-play vlc)  # the players whose best first audio the goal names
run_player() {
  case $1 in
    engine | mpv | gst-play | vlc) player_command "$1" "$url" && measure "$1" "${player_argv[@]}" ;;
    program) measure_program program "$program" ;;
    ffplay) measure ffplay ffplay -nodisp -autoexit -loglevel quiet "$url" ;;
    goodvibes) measure goodvibes goodvibes "$url" ;;
  esac
}

# Every player is launched once unmeasured first, so that none is charged for a first start in a
# fresh session (the GStreamer registry, caches, first-run set-up): here Goodvibes loads the whole
# software GL stack on its first start on a display, some 50 MiB.
play_seconds=1 rounds=1 run_rounds --skip-failed "$work/warm-up" warm-up run_player "${players[@]}" >/dev/null

results=$work/results
run_rounds --skip-failed "$results" "" run_player "${players[@]}"
figure() { median "$results" "$1" "$2"; }  # player column
echo
printf "%-10s %14s %10s %10s\n" player "first audio ms" "CPU %" "RSS MiB"
for player in "${players[@]}"; do
  printf "%-10s %14s %10s %10s\n" "$player" "$(figure "$player" 2)" "$(figure "$player" 3)" "$(figure "$player" 4)"
done
echo
best_peer_first=$(for peer in "${peers[@]}"; do figure "$peer" 2; done | grep . | sort -n | head -1)
ratio() {  # ours baseline-figure goal
  awk -v a="$1" -v b="$2" -v goal="$3" \
    'BEGIN { if (a == "" || b == "" || b == 0) { print "n/a"; exit } r = a / b
             printf "%.2fx (goal <= %.1fx: %s)\n", r, goal, r <= goal ? "met" : "missed" }'
}
for ours in engine program; do
  echo "$ours, first audio vs the best of mpv, gst-play, vlc:  $(ratio "$(figure "$ours" 2)" "$best_peer_first" 0.8)"
  echo "$ours, CPU while playing vs mpv:                       $(ratio "$(figure "$ours" 3)" "$(figure mpv 3)" 0.7)"
  echo "$ours, resident memory vs mpv:                         $(ratio "$(figure "$ours" 4)" "$(figure mpv 4)" 1.0)"
done
echo "program, launch to window + Play to first audio:       $(($(figure program 5) + $(figure program 2))) ms"
echo "program, resident memory vs Goodvibes:                   $(ratio "$(figure program 4)" "$(figure goodvibes 4)" 1.0)"

# The buffering loop, on a mount that sends no start-up burst.
bench/audio/buffering_loop.sh "$build" 1
