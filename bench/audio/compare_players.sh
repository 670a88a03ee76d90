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
rm -rf "$work" && mkdir -p "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  tests/audio/icecast.sh stop "$work/icecast"
}
trap cleanup EXIT

tests/audio/icecast.sh start "$work/icecast"
port=$(cat "$work/icecast/port")
url=http://127.0.0.1:$port/tone.mp3

source bench/audio/measure.sh
start_sound_sink

players=(airwave mpv ffplay)
run_player() {
  case $1 in
    airwave) measure airwave "$harness" "$url" ;;
    mpv) measure mpv mpv --no-config --no-video --really-quiet --ao=pulse "$url" ;;
    ffplay) measure ffplay ffplay -nodisp -autoexit -loglevel quiet "$url" ;;
  esac
}

results=$work/results
run_rounds "$results" first-audio run_player "${players[@]}"

echo
printf "%-8s %14s %10s %10s\n" player "first audio ms" "CPU %" "RSS MiB"
for player in "${players[@]}"; do
  printf "%-8s %14s %10s %10s\n" "$player" "$(median "$results" "$player" 2)" "$(median "$results" "$player" 3)" "$(median "$results" "$player" 4)"
done
echo
ratio() { awk -v a="$(median "$results" airwave "$1")" -v b="$(median "$results" mpv "$1")" -v goal="$2" \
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
