#!/usr/bin/env bash
# compare_players.sh [BUILD_DIR] [ROUNDS]: whole-program figures of radio playback side by side in
# one run, on the same local Icecast 128 kbit/s MP3 stream and the same output (a PulseAudio null
# sink, whose monitor is recorded to time the first sound): the radio engine alone (a command-line
# harness), the whole program (its window, the station chosen and Play pressed as a user does; the
# station's address reaches the local stream through a forwarding proxy), mpv, ffplay, gst-play-1.0,
# VLC (cvlc, as the unprivileged user nobody) and Goodvibes (GTK + GStreamer radio player).
# Every player is timed on the same two events where it has them:
#   launch  from its launch to audible output; for the program, launch to its window plus Play to
#           audible output (the script's own waits between its clicks left out)
#   play    from a play command to audible output, the player already started and idle: the
#           program's Play button, mpv's IPC "loadfile", VLC's rc "add", goodvibes-client play
# Memory is summed over each player's process tree (PSS, private and resident, from smaps_rollup),
# CPU over the tree too, while playing for PLAY_SECONDS (default 20). Each player is launched once
# unmeasured first; then ROUNDS (default 5) rounds, each starting with another player; prints per
# player the medians with their spread (least-greatest), then the ratios of the program's and the
# engine's medians against the best peer's for each figure, that peer named. Also the CPU of the
# engine's buffering loop, on a mount that sends no start-up burst.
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

# The idle players' commands come through a pipe on their standard input, held open here for
# reading and writing so that neither side waits for the other to open it.
mkfifo "$work/commands"
exec 8<>"$work/commands"
vlc_home=$work/vlc-home
mkdir -p "$vlc_home" && chown nobody "$vlc_home"
settle() { sleep 1.5; }  # an idle player is done with its start
send_command() { echo "$play_line" >"$work/commands"; }
goodvibes_up() { goodvibes-client is-running >/dev/null 2>&1; }
goodvibes_ready() { wait_until 20 goodvibes_up; settle; }
goodvibes_play() { goodvibes-client play "$url" >/dev/null 2>&1; }

players=(engine program mpv ffplay gst-play vlc goodvibes mpv:play vlc:play goodvibes:play)
launch_peers=(mpv ffplay gst-play vlc goodvibes)
play_peers=(mpv:play vlc:play goodvibes:play)
run_player() {
  local player_input='' after_start='' start_sound='' play_line=''
  case $1 in
    engine | mpv | gst-play | vlc) player_command "$1" "$url" && measure "$1" "${player_argv[@]}" ;;
    program) measure_program program "$program" ;;
    ffplay) measure ffplay ffplay -nodisp -autoexit -loglevel quiet "$url" ;;
    goodvibes) measure goodvibes goodvibes "$url" ;;
    mpv:play)
      player_input=$work/commands after_start=settle start_sound=send_command
      play_line="{\"command\": [\"loadfile\", \"$url\"]}"
      measure "$1" mpv --no-config --no-video --really-quiet --ao=pulse --idle=yes --no-input-terminal \
        --input-ipc-client=fd://0
      ;;
    vlc:play)
      player_input=$work/commands after_start=settle start_sound=send_command play_line="add $url"
      measure "$1" setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$vlc_home" XDG_RUNTIME_DIR= \
        cvlc -I rc --rc-fake-tty --no-video --aout=pulse
      ;;
    goodvibes:play) after_start=goodvibes_ready start_sound=goodvibes_play measure "$1" goodvibes ;;
  esac
}

# Every player is launched once unmeasured first, so that none is charged for a first start in a
# fresh session (the GStreamer registry, caches, first-run set-up): here Goodvibes loads the whole
# software GL stack on its first start on a display, some 50 MiB.
play_seconds=1 rounds=1 run_rounds --skip-failed "$work/warm-up" warm-up run_player "${players[@]}" >/dev/null

results=$work/results
run_rounds --skip-failed "$results" "" run_player "${players[@]}"
# The program's launch figure: launch to window (column 7) plus Play to first audio (column 2).
awk '$1 == "program" { $1 = "program:launch"; $2 += $7; print }' "$results" >"$work/launch"
cat "$work/launch" >>"$results"

# columns of measure's lines: 2 first audio, 3 CPU %, 4 RSS, 5 PSS, 6 private (MiB)
echo
echo "medians (least-greatest) of $rounds rounds; memory and CPU summed over each player's process tree"
printf "%-15s %-16s %-16s %-19s %-19s %-19s\n" player "first audio ms" "CPU %" "PSS MiB" "private MiB" "RSS MiB"
for player in "${players[@]}" program:launch; do
  printf "%-15s %-16s %-16s %-19s %-19s %-19s\n" "$player" "$(with_spread "$results" "$player" 2)" \
    "$(with_spread "$results" "$player" 3)" "$(with_spread "$results" "$player" 5)" \
    "$(with_spread "$results" "$player" 6)" "$(with_spread "$results" "$player" 4)"
done
echo "(first audio: the program's row from Play; program:launch and the plain peers' rows from launch;"
echo " the :play rows from the play command)"
echo

# best COLUMN PLAYER...: "MEDIAN NAME" of the player with the least median in COLUMN.
best() {
  local column=$1 player
  shift
  for player in "$@"; do
    local figure; figure=$(median "$results" "$player" "$column")
    [ -z "$figure" ] || echo "$figure $player"
  done | sort -g | head -1
}
# verdict CAPTION OURS COLUMN GOAL PEER...: our median against the best of the peers' in COLUMN.
verdict() {
  local caption=$1 ours=$2 column=$3 goal=$4
  shift 4
  local baseline peer
  read -r baseline peer < <(best "$column" "$@") || true
  awk -v c="$caption" -v a="$(median "$results" "$ours" "$column")" -v b="$baseline" -v p="$peer" -v goal="$goal" \
    'BEGIN { if (a == "" || b == "" || b == 0) { printf "%-58s n/a\n", c; exit }
             r = a / b
             printf "%-58s %.2fx %s (goal <= %.1fx: %s)\n", c, r, p, goal, r <= goal ? "met" : "missed" }'
}
verdict "program, launch to first audio vs the best peer's:" program:launch 2 1.0 "${launch_peers[@]}"
verdict "program, Play to first audio vs the best play command's:" program 2 1.0 "${play_peers[@]}"
verdict "engine, launch to first audio vs the best peer's:" engine 2 1.0 "${launch_peers[@]}"
for ours in program engine; do
  verdict "$ours, CPU while playing vs cvlc:" "$ours" 3 0.9 vlc
  verdict "$ours, PSS vs the lightest peer:" "$ours" 5 1.0 "${launch_peers[@]}"
  verdict "$ours, private memory vs the lightest peer:" "$ours" 6 1.0 "${launch_peers[@]}"
  verdict "$ours, resident memory vs the lightest peer:" "$ours" 4 1.0 "${launch_peers[@]}"
done
verdict "program, PSS vs Goodvibes:" program 5 1.0 goodvibes

# The buffering loop, on a mount that sends no start-up burst.
bench/audio/buffering_loop.sh "$build" 1
