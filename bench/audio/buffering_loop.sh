#!/usr/bin/env bash
# buffering_loop.sh [BUILD_DIR] [ROUNDS]: CPU of the radio engine's buffering loop alone, on a
# local Icecast mount that sends no start-up burst (ffmpeg feeds it in real time), so the loop
# runs until the buffer is 76 % full. Prints per round and the median: the loop's length, its
# passes and its CPU as a share of one core (the harness process, every thread), and the ratio
# of that share to the 5 % goal. compare_players.sh ends with one round of it.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/audio/measure.sh
audio_bench_arguments 0 "${1:-build}" "${2:-5}"
require_built "$harness"

audio_workspace audio-buffering

tests/audio/icecast.sh start "$work/icecast"
port=$(cat "$work/icecast/port")
ffmpeg -nostdin -hide_banner -loglevel error -re -f lavfi -i "sine=frequency=440:sample_rate=44100" -ac 2 \
  -c:a libmp3lame -b:a 128k -content_type audio/mpeg -ice_name "Slow Tone" -f mp3 \
  "icecast://source:$(cat "$work/icecast/password")@127.0.0.1:$port/slow.mp3" >/dev/null 2>&1 &
pids+=($!)
sleep 3

shares=()
for round in $(seq "$rounds"); do
  out=$work/out-$round
  SDL_AUDIODRIVER=dummy "$harness" "http://127.0.0.1:$port/slow.mp3" >"$out" 2>/dev/null &
  player=$!
  pids+=($player)
  until grep -q " code 2 " "$out" 2>/dev/null; do sleep 0.005; done
  started=$(now_ns)
  ticks=$(cpu_ticks "$player")
  until grep -qE " code 2  (7[6-9]|[89][0-9]|100)$" "$out" 2>/dev/null; do sleep 0.005; done
  ended=$(now_ns)
  ticks=$(($(cpu_ticks "$player") - ticks))
  kill "$player"
  wait "$player" 2>/dev/null || true
  passes=$(grep -c " code 2 " "$out")
  share=$(awk -v t="$ticks" -v hz="$clock_ticks" -v ns="$((ended - started))" 'BEGIN { printf "%.1f", 100 * t / hz / (ns / 1e9) }')
  shares+=("$share")
  awk -v ns="$((ended - started))" -v p="$passes" -v s="$share" \
    'BEGIN { printf "round: %.2f s, %d passes, %s%% of one core\n", ns / 1e9, p, s }'
done
median=$(printf '%s\n' "${shares[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
awk -v m="$median" 'BEGIN { printf "buffering loop, median: %s%% of one core; vs the 5%% goal: %.2f\n", m, m / 5 }'
