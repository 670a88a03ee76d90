#!/usr/bin/env bash
# compare_players.sh [BUILD_DIR] [ROUNDS]: whole-program figures of the radio engine against mpv
# and ffplay, side by side in one run, on the same local Icecast 128 kbit/s MP3 stream and the
# same output (a PulseAudio null sink, whose monitor is recorded to time the first sound).
# Prints, per player, the median over ROUNDS of: time from launch to audible output, CPU while
# playing for PLAY_SECONDS (default 20), resident memory at the end; then our ratios against mpv.
# Also the CPU of the engine's buffering loop, on a mount that sends no start-up burst.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
rounds=${2:-3}
play_seconds=${PLAY_SECONDS:-20}
harness=$build/bench/audio/awc_radio_harness
first_sound=$build/bench/audio/awc_first_sound
for tool in "$harness" "$first_sound"; do
  [ -x "$tool" ] || { echo "build $tool first" >&2; exit 1; }
done
for tool in mpv ffplay pulseaudio parec icecast2 ffmpeg; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/setup.sh installs it)" >&2; exit 1; }
done

work=$build/bench-runtime/audio
rm -rf "$work" && mkdir -p "$work"/pulse/{home,run,config} && chmod 700 "$work/pulse/run"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  tests/audio/icecast.sh stop "$work/icecast"
}
trap cleanup EXIT

tests/audio/icecast.sh start "$work/icecast"
port=$(cat "$work/icecast/port")
url=http://127.0.0.1:$port/tone.mp3

# PulseAudio in user mode under the work folder (also as root), with a null sink only.
export HOME=$work/pulse/home XDG_RUNTIME_DIR=$work/pulse/run XDG_CONFIG_HOME=$work/pulse/config
export PULSE_SERVER=unix:$work/pulse/run/native SDL_AUDIODRIVER=pulseaudio
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --disable-shm=no \
  --load="module-null-sink sink_name=awc_null rate=44100 channels=2" \
  --load="module-native-protocol-unix socket=$work/pulse/run/native auth-anonymous=1" \
  >"$work/pulse/pulseaudio.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink awc_null

clock_ticks=$(getconf CLK_TCK)
cpu_ticks() { cut -d')' -f2 "/proc/$1/stat" | awk '{print $12 + $13}'; }
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
now_ns() { date +%s%N; }

# One recording of the sink's monitor for the whole run: the low-latency recorder also keeps the
# null sink from stalling new streams, and counting its samples times every player alike.
monitor=$work/monitor.raw
parec --latency-msec=20 -d awc_null.monitor --format=s16le --rate=44100 --channels=2 --raw >"$monitor" 2>/dev/null &
pids+=($!)
sleep 1

# measure NAME COMMAND...: prints "NAME first_ms cpu_percent rss_mib".
measure() {
  local name=$1
  shift
  sleep 1  # the last player's sound has drained
  local first=$work/first-$name
  "$first_sound" "$monitor" "$(stat -c %s "$monitor")" >"$first" &
  local watcher=$!
  "$@" >"$work/out-$name" 2>&1 &
  local player=$!
  if ! wait "$watcher"; then
    kill "$player" 2>/dev/null || true
    echo "$name: no sound within 10 s" >&2
    return 1
  fi
  local first_ms ticks_before ticks_after rss
  first_ms=$(cat "$first")
  ticks_before=$(cpu_ticks "$player")
  sleep "$play_seconds"
  ticks_after=$(cpu_ticks "$player")
  rss=$(rss_kib "$player")
  kill "$player" 2>/dev/null || true
  wait "$player" 2>/dev/null || true
  awk -v n="$name" -v f="$first_ms" -v t="$((ticks_after - ticks_before))" -v hz="$clock_ticks" \
    -v s="$play_seconds" -v r="$rss" 'BEGIN { printf "%s %d %.2f %.1f\n", n, f, 100 * t / hz / s, r / 1024 }'
}

players=(airwave mpv ffplay)
run_player() {
  case $1 in
    airwave) measure airwave "$harness" "$url" ;;
    mpv) measure mpv mpv --no-config --no-video --really-quiet --ao=pulse "$url" ;;
    ffplay) measure ffplay ffplay -nodisp -autoexit -loglevel quiet "$url" ;;
  esac
}

results=$work/results
: >"$results"
for round in $(seq 1 "$rounds"); do
  # Each round starts with another player, so that none always meets a cold server.
  for i in 0 1 2; do
    player=${players[$(((round + i) % 3))]}
    line=$(run_player "$player")
    echo "round $round: $line"
    echo "$line" >>"$results"
  done
done

median() {  # player column
  awk -v p="$1" -v c="$2" '$1 == p {print $c}' "$results" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}
echo
printf "%-8s %14s %10s %10s\n" player "first audio ms" "CPU %" "RSS MiB"
for player in "${players[@]}"; do
  printf "%-8s %14s %10s %10s\n" "$player" "$(median "$player" 2)" "$(median "$player" 3)" "$(median "$player" 4)"
done
echo
ratio() { awk -v a="$(median airwave "$1")" -v b="$(median mpv "$1")" -v goal="$2" \
  'BEGIN { r = a / b; printf "%.2fx (goal <= %.1fx: %s)\n", r, goal, r <= goal ? "met" : "missed" }'; }
echo "time to first audio vs mpv: $(ratio 2 0.8)"
echo "CPU while playing vs mpv:   $(ratio 3 0.7)"
echo "resident memory vs mpv:     $(ratio 4 1.0)"

# The buffering loop runs without pause; without a burst it lasts until the buffer is 76 % full.
ffmpeg -nostdin -hide_banner -loglevel error -re -f lavfi -i "sine=frequency=440:sample_rate=44100" -ac 2 \
  -c:a libmp3lame -b:a 128k -content_type audio/mpeg -ice_name "Slow Tone" -f mp3 \
  "icecast://source:$(cat "$work/icecast/password")@127.0.0.1:$port/slow.mp3" >/dev/null 2>&1 &
pids+=($!)
sleep 3
SDL_AUDIODRIVER=dummy "$harness" "http://127.0.0.1:$port/slow.mp3" >"$work/out-buffering" 2>/dev/null &
buffering=$!
pids+=($buffering)
until grep -q " code 2 " "$work/out-buffering" 2>/dev/null; do sleep 0.005; done
loop_started=$(now_ns)
loop_ticks=$(cpu_ticks "$buffering")
until grep -qE " code 2  (7[6-9]|[89][0-9]|100)$" "$work/out-buffering" 2>/dev/null; do sleep 0.005; done
loop_ended=$(now_ns)
loop_ticks=$(($(cpu_ticks "$buffering") - loop_ticks))
kill "$buffering"
passes=$(grep -c " code 2 " "$work/out-buffering")
awk -v t="$loop_ticks" -v hz="$clock_ticks" -v ns="$((loop_ended - loop_started))" -v p="$passes" \
  'BEGIN { s = ns / 1e9; printf "buffering loop: %.2f s, %d passes, %.0f%% of one core (harness, both threads)\n", s, p, 100 * t / hz / s }'
