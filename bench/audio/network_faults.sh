#!/usr/bin/env bash
# network_faults.sh [BUILD_DIR] [ROUNDS]: the radio engine (its command-line harness, which plays
# exactly as the whole program does: the reconnects and the slow tries after a give-up are the
# engine's own) side by side with mpv --no-video, gst-play-1.0 and VLC (cvlc, as the user nobody)
# on a network that misbehaves for real: tests/support/fault_network.sh's two test hosts, Icecast
# (a 128 kbit/s MP3 tone, fed by ffmpeg) on the server's side, PulseAudio and the players on the
# player's side; nothing of the machine's own network or sound.
#
# The cases: loss of 2, 5 and 10 %; a delay of 300 ms ± 100 ms (each way); 5 % loss with that
# delay for LONG_SECONDS (default 600: no audible gap is the goal); a link at 0.75x the stream's
# bit rate; a blackhole of 3 s, 30 s and 120 s; the server's address unreachable for 10 s from the
# start; DNS failing for 10 s from the start (the station named by a host name); the players
# stopped with SIGSTOP for 60 s, then continued. The loss, delay and thin-link faults last
# HOLD_SECONDS (default 60). CASES names the cases to run (default all; see "plan" below).
#
# The players run at once, each into a null sink of its own whose monitor is recorded alone, so
# that all meet the same fault at the same moment; only the thin link is run one player at a time,
# since its rate is the whole link's. For every player and case: the longest silence after the
# fault began, when the sound came back for good counted from the fault's end (the moment
# "fault clear" or SIGCONT is sent, the same for every player), the number of silences, and
# whether it came back at all. Then our time to sound again against the best peer's on the
# outage cases (goal: at most 0.5x), and the cases where a peer came back and we did not.
# Medians over ROUNDS (default 1). A full run takes about 30 minutes a round.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/audio/measure.sh
audio_bench_arguments 0 "$@"
rounds=${2:-1}
gap_after=$build/bench/audio/awc_gap_after
players=(engine mpv gst-play vlc)
peers=(mpv gst-play vlc)
all_cases=(loss-2 loss-5 loss-10 delay loss+delay thin blackhole-3 blackhole-30 blackhole-120 unreachable
  dns-down suspend)
outage_cases=(blackhole-3 blackhole-30 blackhole-120 unreachable dns-down suspend)
read -r -a cases <<<"${CASES:-${all_cases[*]}}"
hold_seconds=${HOLD_SECONDS:-60}
long_seconds=${LONG_SECONDS:-600}
settle_seconds=5
thin_rate=$((128000 * 3 / 4 / 8))  # bytes per second: 0.75x the stream's 128 kbit/s

if [ -z "${FAULT_NET:-}" ]; then
  require_built "$harness" "$first_sound" "$gap_after"
  bench/peers/install.sh
  for tool in mpv gst-play-1.0 cvlc pulseaudio parec pactl icecast2 ffmpeg; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
  done
  exec tests/support/fault_network.sh run "$build/bench-runtime/network-faults-net" \
    bench/audio/network_faults.sh "$build" "$rounds"
fi

# plan CASE: what the case does. $faults: fault_network.sh faults, applied together; $at_start:
# applied before the players start (else once they play); $suspend: SIGSTOP instead of a fault;
# $hold: the seconds until the fault is cleared; $after: seconds listened to after that; $alone:
# one player at a time; $address: the server's, as the players are given it.
plan() {
  faults=() at_start=false suspend=false alone=false hold=$hold_seconds after=10 address=$FAULT_NET_SERVER
  case $1 in
    loss-2) faults=("loss 2") label="loss 2%" ;;
    loss-5) faults=("loss 5") label="loss 5%" ;;
    loss-10) faults=("loss 10") label="loss 10%" ;;
    delay) faults=("delay 300 100") label="delay 300+-100 ms" ;;
    loss+delay) faults=("loss 5" "delay 300 100") hold=$long_seconds label="loss 5% + delay, ${long_seconds} s" ;;
    thin) faults=("rate $thin_rate") alone=true after=15 label="thin link 0.75x" ;;
    blackhole-3) faults=(blackhole) hold=3 after=20 label="blackhole 3 s" ;;
    blackhole-30) faults=(blackhole) hold=30 after=30 label="blackhole 30 s" ;;
    blackhole-120) faults=(blackhole) hold=120 after=30 label="blackhole 120 s" ;;
    unreachable) faults=(unreachable) at_start=true hold=10 after=30 label="unreachable 10 s at start" ;;
    dns-down)
      faults=(dns-down) at_start=true hold=10 after=30 address=$FAULT_NET_NAME label="DNS down 10 s at start"
      ;;
    suspend) suspend=true hold=60 after=30 label="SIGSTOP 60 s, SIGCONT" ;;
    *) echo "no case named $1 (cases: ${all_cases[*]})" >&2; return 1 ;;
  esac
}

apply_faults() {
  local fault words
  for fault in "${faults[@]}"; do
    read -r -a words <<<"$fault"
    "$FAULT_NET" fault "${words[@]}"
  done
}

among() {  # WORD LIST...
  local item
  for item in "${@:2}"; do [ "$item" != "$1" ] || return 0; done
  return 1
}

sink_of() { echo "awc_${1//-/_}"; }

# positions ARRAY PLAYER...: ARRAY[PLAYER] is the length of PLAYER's recording now.
positions() {
  # shellcheck disable=SC2034  # a name for the caller's array
  local -n into=$1
  shift
  local name
  for name in "$@"; do into["$name"]=$(stat -c %s "$case_dir/$name.raw"); done
}

# run_case CASE ROUND PLAYER...: one round of CASE (planned) with the players at once; appends
# "PLAYER gap_ms again_ms settled_ms gaps recovered state connections" to the case's results
# (state: playing, silent, exited, or no-start when it made no sound on a clean link).
run_case() {
  local name=$1 round=$2
  shift 2
  local group=("$@") player_name
  case_dir=$work/cases/$name/round-$round
  $alone && case_dir+=-$1
  mkdir -p "$case_dir"
  local -A pid=() recorder=() from=() back=() end=() state=()
  for player_name in "${group[@]}"; do
    record_sink "$(sink_of "$player_name")" "$case_dir/$player_name.raw"
    recorder[$player_name]=$!
    state[$player_name]=playing
  done
  sleep 0.5
  local connections_before
  connections_before=$("$FAULT_NET" connections "$port")
  if $at_start; then
    apply_faults
    positions from "${group[@]}"
  fi
  for player_name in "${group[@]}"; do
    player_command "$player_name" "http://$address:$port/tone.mp3"
    PULSE_SINK=$(sink_of "$player_name") "${player_argv[@]}" >"$case_dir/$player_name.log" 2>&1 &
    pid[$player_name]=$!
  done
  if ! $at_start; then
    local -A watcher=()
    for player_name in "${group[@]}"; do
      "$first_sound" "$case_dir/$player_name.raw" 0 >/dev/null &
      watcher[$player_name]=$!
    done
    for player_name in "${group[@]}"; do wait "${watcher[$player_name]}" || state[$player_name]=no-start; done
    sleep "$settle_seconds"
    positions from "${group[@]}"
    if $suspend; then
      kill -STOP "${pid[@]}"
    else
      apply_faults
    fi
  fi
  sleep "$hold"
  positions back "${group[@]}"
  if $suspend; then kill -CONT "${pid[@]}"; else "$FAULT_NET" fault clear; fi
  sleep "$after"
  positions end "${group[@]}"
  local connections=-
  $alone && connections=$(($("$FAULT_NET" connections "$port") - connections_before))
  for player_name in "${group[@]}"; do
    [ "${state[$player_name]}" = no-start ] || bench_process_running "${pid[$player_name]}" ||
      state[$player_name]=exited
  done
  stop_processes "${pid[@]}" "${recorder[@]}"
  local figures recovered
  for player_name in "${group[@]}"; do
    if [ "${state[$player_name]}" = no-start ]; then
      figures="-1 -1 -1 0"
    else
      figures=$("$gap_after" "$case_dir/$player_name.raw" "${from[$player_name]}" "${back[$player_name]}" \
        "${end[$player_name]}")
    fi
    recovered=1
    [ "$(cut -d' ' -f3 <<<"$figures")" -ge 0 ] || recovered=0
    [ $recovered = 1 ] || [ "${state[$player_name]}" != playing ] || state[$player_name]=silent
    echo "$name round $round: $player_name $figures $recovered ${state[$player_name]} $connections"
    echo "$player_name $figures $recovered ${state[$player_name]} $connections" >>"$work/results/$name"
    rm -f "$case_dir/$player_name.raw"
  done
}

started=$(date +%s)
audio_workspace network-faults
mkdir -p "$work/results"
ICECAST_ADDRESS=$FAULT_NET_SERVER "$FAULT_NET" server tests/audio/icecast.sh start "$work/icecast"
port=$(cat "$work/icecast/port")
start_null_sink "$work/pulse"
for player_name in "${players[@]}"; do
  pactl load-module module-null-sink sink_name="$(sink_of "$player_name")" rate=44100 channels=2 >/dev/null
done

for case_name in "${cases[@]}"; do plan "$case_name"; done  # a misspelt case fails before the first runs
for round in $(seq 1 "$rounds"); do
  for case_name in "${cases[@]}"; do
    plan "$case_name"
    if $alone; then
      for player_name in "${players[@]}"; do run_case "$case_name" "$round" "$player_name"; done
    else
      run_case "$case_name" "$round" "${players[@]}"
    fi
  done
done

figure() { median "$work/results/$1" "$2" "$3"; }  # case player column
echo
echo "gap: the longest silence after the fault began (ms); again: sound back for good, counted from"
echo "the fault's end, the same moment for every player (ms; 0: the return was bridged); n: silences"
echo "over 50 ms; never: silent until the case's end. Medians over $rounds round(s)."
printf "%-26s" case
for player_name in "${players[@]}"; do printf " | %-20s" "$player_name"; done
echo
printf "%-26s" ""
for player_name in "${players[@]}"; do printf " | %6s %7s %5s" gap again n; done
echo
for case_name in "${cases[@]}"; do
  plan "$case_name"
  printf "%-26s" "$label"
  for player_name in "${players[@]}"; do
    if [ "$(figure "$case_name" "$player_name" 6)" = 1 ]; then
      printf " | %6s %7s %5s" "$(figure "$case_name" "$player_name" 2)" "$(figure "$case_name" "$player_name" 4)" \
        "$(figure "$case_name" "$player_name" 5)"
    else
      printf " | %6s %7s %5s" - never "$(figure "$case_name" "$player_name" 5)"
    fi
  done
  echo
done

echo
echo "time to sound again after the fault's end, the engine against the best of mpv, gst-play, vlc:"
missed_recoveries=()
for case_name in "${cases[@]}"; do
  plan "$case_name"
  ours=$(figure "$case_name" engine 4)
  peer_figures=()
  for peer in "${peers[@]}"; do
    peer_figures+=("$(figure "$case_name" "$peer" 4)")
    [ "$(figure "$case_name" "$peer" 6)" != 1 ] || [ "$(figure "$case_name" engine 6)" = 1 ] ||
      missed_recoveries+=("$label: $peer came back, the engine did not")
  done
  among "$case_name" "${outage_cases[@]}" || continue
  printf "  %-26s %s\n" "$label" "$(sound_again_verdict "$ours" "${peer_figures[@]}")"
done
echo "cases where a peer came back and the engine did not: ${#missed_recoveries[@]}"
for line in "${missed_recoveries[@]}"; do echo "  $line"; done
if among loss+delay "${cases[@]}"; then
  plan loss+delay
  longest=$(figure loss+delay engine 2)
  [ "$(figure loss+delay engine 6)" = 1 ] || longest=never
  echo "$label: the engine's longest gap $longest ms (goal: none, $([ "$longest" = 0 ] && echo met || echo missed))"
fi
if among thin "${cases[@]}"; then
  printf "thin link, connections opened during the case:"
  for player_name in "${players[@]}"; do printf " %s %s" "$player_name" "$(figure thin "$player_name" 8)"; done
  echo
fi
echo "the run took $((($(date +%s) - started) / 60)) min"
