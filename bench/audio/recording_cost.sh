#!/usr/bin/env bash
# recording_cost.sh [BUILD_DIR] [ROUNDS]: what recording adds to playing a station, side by side
# in one run: the radio harness plays a local Icecast's 128 kbit/s MP3 mount (its title changing
# every 5 s, so that tracks are cut and renamed) for PLAY_SECONDS (default 30), alternately alone
# and recording into a folder of the run's own, ROUNDS times (default 3). Prints the CPU each
# used (user + system, in percent of one core; medians), the difference and the ratio to playing
# alone. The goal: recording costs less than 1 % of a core.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/audio/measure.sh
audio_bench_arguments 30 "${1:-}" "${2:-}"
require_built "$harness"
audio_workspace recording-cost
start_sound_sink
tests/audio/icecast.sh start "$work/icecast" >/dev/null
port=$(cat "$work/icecast/port") password=$(cat "$work/icecast/password")
url=http://127.0.0.1:$port/tone.mp3
(
  n=0
  while true; do
    curl -s -o /dev/null -u "admin:$password" \
      "http://127.0.0.1:$port/admin/metadata?mount=/tone.mp3&mode=updinfo&song=Bench+-+Track+$((n += 1))" || true
    sleep 5
  done
) &
pids+=($!)

# cpu_round [RECORD_DIR]: the harness's CPU over the run, in percent of one core.
cpu_round() {
  local ticks
  AWC_RECORD_DIR=${1:-} bash -c '[ -n "$AWC_RECORD_DIR" ] || unset AWC_RECORD_DIR; exec "$@"' _ \
    "$harness" "$url" "$play_seconds" >/dev/null &
  local pid=$!
  sleep "$((play_seconds - 1))"
  ticks=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  wait "$pid" || true
  awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" -v s="$((play_seconds - 1))" 'BEGIN { printf "%.3f", 100 * t / hz / s }'
}

alone=() recording=()
for round in $(seq 1 "$rounds"); do
  alone+=("$(cpu_round)")
  rm -rf "$work/recordings"
  recording+=("$(cpu_round "$work/recordings")")
  tracks=$(find "$work/recordings" -name "*.mp3" 2>/dev/null | wc -l || true)
  echo "round $round: alone ${alone[-1]} %, recording ${recording[-1]} % ($tracks tracks)"
done
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
a=$(median "${alone[@]}") r=$(median "${recording[@]}")
awk -v a="$a" -v r="$r" 'BEGIN {
  printf "CPU of one core, medians: playing %.2f %%, playing and recording %.2f %%\n", a, r
  printf "recording adds %.2f %% of a core (goal: under 1 %%); ratio to playing alone %.3f\n", r - a, r / a
}'
